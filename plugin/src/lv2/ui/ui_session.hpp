// The plug-in window while an LV2 host shows it: the editor in the host's X11 window, the
// port values the host reports, and the window's edits written back to the ports.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

#include "beat_params.hpp"
#include "beat_titles.hpp"
#include "gui/controller.hpp"
#include "lv2/ui/ui_features.hpp"
#include "view_feed.hpp"
#include "window/beat_snapshot.hpp"
#include "window/editor.hpp"

namespace daxen::lv2 {

// The host's UI thread only; lives from the UI's instantiate to its cleanup. With instance
// access it reads the plug-in's feed and titles (meters, playhead, what the beat is); without,
// it shows and edits the parameters alone.
class UiSession final : private gui::ParameterEditor {
  public:
    // Null, with nothing left behind, when there is no parent or it does not exist.
    static std::unique_ptr<UiSession> create(const UiFeatures& features, LV2UI_Write_Function write,
                                             LV2UI_Controller controller);
    ~UiSession() override;
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    std::uint32_t window_id() const { return editor_.window_id(); }

    // A control port's value as the host has it.
    void port_event(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                    const void* buffer);
    // One turn of the host's loop: the window's events, then what changed in the plug-in.
    void idle();
    // The host's container is now width × height: the largest offered step that fits.
    void resize(int width, int height);

  private:
    UiSession(const UiFeatures& features, LV2UI_Write_Function write, LV2UI_Controller controller);
    bool open();
    void report_size();
    gui::Snapshot snapshot();

    void begin(std::uint32_t param_id) override;
    void change(std::uint32_t param_id, double host_value) override;
    void end(std::uint32_t param_id) override;
    void touch(std::uint32_t param_id, bool grabbed);

    UiFeatures features_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    BeatParams params_;  // the port values, as reported by the host and edited here
    // Stand-ins for the plug-in's feed and titles when the host gives no instance access.
    ViewFeed no_feed_;
    BeatTitles no_titles_;
    window::BeatSnapshot snapshot_;  // before the editor, which takes one when made
    window::Editor editor_;
};

}  // namespace daxen::lv2
