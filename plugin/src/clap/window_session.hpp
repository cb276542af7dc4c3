// The plug-in window while a CLAP host has it open: the editor, the host's timer and
// descriptor, and the parameter gestures the window makes.
#pragma once

#include <cstdint>

#include "clap/abi/base.hpp"
#include "gui/controller.hpp"
#include "window/beat_snapshot.hpp"
#include "window/editor.hpp"

namespace daxen::clap {

class ClapPlugin;

// Main thread only. Lives from the host's gui create to its destroy.
class WindowSession final : public gui::ParameterEditor {
  public:
    explicit WindowSession(ClapPlugin& plugin);
    ~WindowSession() override;
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    window::Editor& editor() { return editor_; }
    // Embeds the window in the host's X11 window and hands its descriptor to the host.
    bool set_parent(unsigned long x11_window);
    void on_fd(int fd);
    void on_timer(clapabi::Id id);

    void begin(std::uint32_t param_id) override;
    void change(std::uint32_t param_id, double host_value) override;
    void end(std::uint32_t param_id) override;

  private:
    gui::Snapshot snapshot();
    void stop_watching();

    ClapPlugin& plugin_;
    window::BeatSnapshot snapshot_;  // before the editor, which takes a snapshot when made
    window::Editor editor_;
    int fd_ = -1;                              // registered with the host, or -1
    clapabi::Id timer_ = clapabi::kInvalidId;  // registered with the host
};

}  // namespace daxen::clap
