// The window's behaviour without a window system: presses and drags become parameter edits,
// browsing history and favourites, and the view state follows the plug-in.
#pragma once

#include <cstdint>
#include <random>

#include "gui/favourites.hpp"
#include "gui/history.hpp"
#include "gui/layout.hpp"
#include "gui/view_state.hpp"

namespace daxen::gui {

// How the window changes parameters: each edit is framed by begin and end, as a host expects
// of a user gesture. Values are host values (Sound: the index; Beat number: the number minus
// 1; levels: 0..1).
class ParameterEditor {
  public:
    virtual ~ParameterEditor() = default;
    virtual void begin(std::uint32_t param_id) = 0;
    virtual void change(std::uint32_t param_id, double host_value) = 0;
    virtual void end(std::uint32_t param_id) = 0;
};

// What the plug-in reports to the window, on the window's thread.
struct Snapshot {
    int sound = 0;
    int beat_number = 1;
    std::array<float, kStemCount> faders{};
    std::array<std::string, kStemCount> fader_texts{};
    BeatView beat;
    double playhead = -1;
    std::array<float, kStemCount> meters{};
    bool building = false;
    float progress = 0;
};

class Controller {
  public:
    Controller(ParameterEditor& editor, Favourites& favourites);

    const ViewState& view() const { return view_; }
    // Takes the plug-in's present state; true when anything shown changed.
    bool update(const Snapshot& snapshot);

    // Pointer input in window pixels at `scale`; each returns true when the view changed.
    bool press(double x, double y, double scale);
    bool drag(double x, double y, double scale);
    bool release();

  private:
    void set_beat(int sound, int beat_number);
    void apply(const Action& action);
    void refresh_marks();

    ParameterEditor& editor_;
    Favourites& favourites_;
    History history_;
    ViewState view_;
    int dragging_ = -1;  // the stem whose fader is held, or -1
    std::minstd_rand random_;
};

}  // namespace daxen::gui
