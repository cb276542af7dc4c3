// Where every control of the window lies, and what a click or drag at a point does.
#include "gui/layout.hpp"

#include <algorithm>

namespace daxen::gui {

// Strips are 168 wide with gaps of 8, so they start at 12, 188, 364 and 540, and the last ends at
// 708, level with the arrangement strip's right edge.
Layout::Layout() {
    for (int k = 0; k < kStemCount; ++k) {
        const double x = 12 + k * 176.0;
        strips[k] = Rect{x, 208, 168, 140};
        fader_tracks[k] = Rect{x + 8, 260, 152, 20};
        meters[k] = Rect{x + 8, 296, 152, 10};
    }
    for (int i = 0; i < kSoundCount; ++i) {
        // Items hang 2 units below the button: the first starts at 12 + 32 + 2 = 46, the next at
        // 72.
        menu_items[i] =
            Rect{sound_menu.x, sound_menu.y + sound_menu.h + 2 + 26.0 * i, sound_menu.w, 26};
    }
}

Rect Layout::bar(int index) const {
    const double width = strip.w / kBarCount;
    return Rect{strip.x + width * index, strip.y, width, strip.h};
}

Rect Layout::bar_stem(int index, int stem) const {
    const Rect column = bar(index);
    // With four stems a row is (108 - 18) / 4 = 22.5 high. The cell is inset by 1 on every side,
    // so stem 1 starts at 129.5 and is 20.5 high.
    const double row = (strip.h - kSectionRow) / kStemCount;
    return Rect{column.x + 1, strip.y + kSectionRow + row * stem + 1, column.w - 2, row - 2};
}

const Layout& layout() {
    static const Layout fixed;
    return fixed;
}

double fader_value_at(int stem, double x, double scale) {
    const Rect& track = layout().fader_tracks[stem];
    // For stem 0 at scale 2, x = 192 is 96 in logical units, and (96 - 20) / 152 gives 0.5. The
    // scale must not be 0.
    return std::clamp((x / scale - track.x) / track.w, 0.0, 1.0);
}

Action hit_test(const ViewState& view, double x, double y, double scale) {
    const Layout& l = layout();
    const double lx = x / scale, ly = y / scale;
    // Checked first because the open menu lies over other controls, which must not react to a
    // press meant for an item. A press on the menu's own button closes it too.
    if (view.menu_open) {
        for (int i = 0; i < kSoundCount; ++i) {
            if (l.menu_items[i].contains(lx, ly)) return Action{ActionKind::choose_sound, -1, i, 0};
        }
        return Action{ActionKind::close_menu};
    }
    if (l.back.contains(lx, ly)) {
        // A greyed arrow yields no action, so press() reports no change.
        return view.can_go_back ? Action{ActionKind::back} : Action{};
    }
    if (l.forward.contains(lx, ly)) {
        return view.can_go_forward ? Action{ActionKind::forward} : Action{};
    }
    if (l.sound_menu.contains(lx, ly)) return Action{ActionKind::toggle_menu};
    if (l.previous.contains(lx, ly)) return Action{ActionKind::previous_beat};
    if (l.next.contains(lx, ly)) return Action{ActionKind::next_beat};
    if (l.random.contains(lx, ly)) return Action{ActionKind::random_beat};
    if (l.favourite.contains(lx, ly)) return Action{ActionKind::favourite};
    for (int k = 0; k < kStemCount; ++k) {
        // Works on a copy, so the drawn track keeps its size. The grab area runs from y 252 to 288
        // and stops short of the meter at 296.
        Rect grab = l.fader_tracks[k];
        grab.y -= 8;  // a little taller than it looks, for the fingers
        grab.h += 16;
        if (grab.contains(lx, ly)) {
            return Action{ActionKind::fader, k, -1, fader_value_at(k, x, scale)};
        }
    }
    return Action{};
}

}  // namespace daxen::gui
