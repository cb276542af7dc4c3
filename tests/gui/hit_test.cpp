// What a press at each control does, at several scales, with and without the Sound menu.
#include <gtest/gtest.h>

#include "gui/layout.hpp"
#include "view_fixtures.hpp"

namespace daxen::gui {
namespace {

// Presses the centre of each control by calling hit_test directly, with no window or X server.
// Positions come from the layout in unscaled units and are multiplied by the scale, because
// hit_test takes window pixels together with the scale. The view state decides which controls
// answer: a disabled button gives no action, and an open menu takes every press.
double centre_x(const Rect& r) {
    return r.x + r.w / 2;
}
double centre_y(const Rect& r) {
    return r.y + r.h / 2;
}

TEST(GuiHitTest, EveryControlAnswersAtEveryScale) {
    const Layout& l = layout();
    ViewState view = testing::playing_view();
    // The forward button answers only while there is somewhere to go, so it is enabled for the
    // table below.
    view.can_go_forward = true;
    struct Case {
        Rect where;
        ActionKind kind;
    };
    const Case cases[] = {
        {l.back, ActionKind::back},
        {l.forward, ActionKind::forward},
        {l.sound_menu, ActionKind::toggle_menu},
        {l.previous, ActionKind::previous_beat},
        {l.next, ActionKind::next_beat},
        {l.random, ActionKind::random_beat},
        {l.favourite, ActionKind::favourite},
        {l.title, ActionKind::none},
        {l.strip, ActionKind::none},
    };
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        for (const Case& c : cases) {
            const Action a =
                hit_test(view, centre_x(c.where) * scale, centre_y(c.where) * scale, scale);
            EXPECT_EQ(a.kind, c.kind) << "scale " << scale << " at " << c.where.x;
        }
        // Faders: the value under the pointer, from the left end to the right end.
        for (int k = 0; k < kStemCount; ++k) {
            const Rect& t = l.fader_tracks[std::size_t(k)];
            const Action left = hit_test(view, (t.x - 0.0) * scale, centre_y(t) * scale, scale);
            const Action mid = hit_test(view, centre_x(t) * scale, centre_y(t) * scale, scale);
            EXPECT_EQ(mid.kind, ActionKind::fader);
            EXPECT_EQ(mid.stem, k);
            EXPECT_NEAR(mid.value, 0.5, 1e-9);
            EXPECT_NEAR(left.value, 0.0, 1e-9);
            // Fifty units past either end stay at 1 and 0, which a drag that leaves the track
            // relies on.
            EXPECT_EQ(fader_value_at(k, (t.x + t.w + 50) * scale, scale), 1.0);
            EXPECT_EQ(fader_value_at(k, (t.x - 50) * scale, scale), 0.0);
        }
    }
}

TEST(GuiHitTest, DisabledButtonsAndTheOpenMenu) {
    const Layout& l = layout();
    ViewState view = testing::playing_view();
    view.can_go_back = false;
    EXPECT_EQ(hit_test(view, centre_x(l.back), centre_y(l.back), 1).kind, ActionKind::none);

    view.menu_open = true;
    for (int i = 0; i < kSoundCount; ++i) {
        const Rect& item = l.menu_items[std::size_t(i)];
        // Pressed at scale 2, so the menu items are checked for scaling too.
        const Action a = hit_test(view, centre_x(item) * 2, centre_y(item) * 2, 2);
        EXPECT_EQ(a.kind, ActionKind::choose_sound);
        EXPECT_EQ(a.sound, i);
    }
    // Anything else closes the menu, even a press on a button below it.
    EXPECT_EQ(hit_test(view, centre_x(l.next), centre_y(l.next), 1).kind, ActionKind::close_menu);
}

}  // namespace
}  // namespace daxen::gui
