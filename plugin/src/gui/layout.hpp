// Where every control of the window lies, and what a click or drag at a point does.
#pragma once

#include <array>

#include "gui/view_state.hpp"

namespace daxen::gui {

// The window's size at scale 1; every other size keeps these proportions.
inline constexpr double kBaseWidth = 720;
inline constexpr double kBaseHeight = 360;

struct Rect {
    double x, y, w, h;
    bool contains(double px, double py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// Positions at scale 1, in the window's logical units.
struct Layout {
    Rect back{12, 12, 32, 32};
    Rect forward{48, 12, 32, 32};
    Rect sound_menu{92, 12, 180, 32};
    Rect previous{284, 12, 32, 32};
    Rect beat_number{320, 12, 100, 32};
    Rect next{424, 12, 32, 32};
    Rect random{468, 12, 64, 32};
    Rect favourite{544, 12, 32, 32};
    Rect title{12, 52, 696, 24};
    Rect strip{12, 88, 696, 108};
    Rect building{588, 12, 120, 32};
    std::array<Rect, kStemCount> strips{};  // one channel strip per stem
    std::array<Rect, kStemCount> fader_tracks{};
    std::array<Rect, kStemCount> meters{};
    std::array<Rect, kSoundCount> menu_items{};

    Layout();
    // The column of bar `index` in the arrangement strip, and its rows.
    Rect bar(int index) const;
    Rect bar_stem(int index, int stem) const;
    static constexpr double kSectionRow = 18;
};

const Layout& layout();

enum class ActionKind {
    none,
    back,
    forward,
    toggle_menu,
    choose_sound,  // value: the Sound index
    close_menu,
    previous_beat,
    next_beat,
    random_beat,
    favourite,
    fader,  // stem and value: the host value 0..1 under the pointer
};

struct Action {
    ActionKind kind = ActionKind::none;
    int stem = -1;
    int sound = -1;
    double value = 0;
};

// What a press at window position (x, y) does, at `scale` (window pixels per logical unit).
// While the Sound menu is open it takes every press: an item chooses, anything else closes.
Action hit_test(const ViewState& view, double x, double y, double scale);

// The fader value under a drag at x for `stem`, clamped to 0..1.
double fader_value_at(int stem, double x, double scale);

}  // namespace daxen::gui
