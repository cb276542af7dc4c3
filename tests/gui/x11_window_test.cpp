// The window on a real X server (run under xvfb-run): embedding, showing, hiding, clicks
// through the test extension, a bogus parent, and nothing left behind afterwards.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "descriptors.hpp"
#include "gui/layout.hpp"
#include "view_fixtures.hpp"
#include "window/x11_window.hpp"

namespace daxen::window {
namespace {

using daxen::testing::open_descriptors;

// The test's own side of the display: a top-level window playing the host's.
struct FakeHost {
    // Connected by its initializer, so the constructor's body can already use it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t window = 0;
    FakeHost() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 720, 360, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, window);
        xcb_aux_sync();  // the window exists for every other connection from here on
    }
    // Destroying the window also destroys any children still in it, so tests check for leftovers
    // while the host is alive.
    ~FakeHost() {
        xcb_destroy_window(c, window);
        xcb_disconnect(c);
    }
    std::vector<xcb_window_t> children() {
        std::vector<xcb_window_t> out;
        auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!reply) return out;
        const xcb_window_t* kids = xcb_query_tree_children(reply);
        out.assign(kids, kids + xcb_query_tree_children_length(reply));
        std::free(reply);
        return out;
    }
    bool mapped(xcb_window_t w) {
        auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        // Viewable means that the window and all its ancestors are mapped, so the host's own
        // window must be mapped too. A failed query counts as not visible.
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    // A click at (x, y) of the host window, which lies at the origin of the screen.
    void click(int x, int y) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, int16_t(x),
                            int16_t(y), 0);
        // No position is passed: the press happens where the motion above left the pointer.
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        xcb_aux_sync();
    }
    // Waits for a reply, which the server sends after handling everything queued earlier on this
    // connection.
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

// Keeps presses in order of arrival with their coordinates. Motion is ignored because every click
// here begins with a move.
struct Recorder : PointerSink {
    std::vector<std::pair<double, double>> presses;
    int releases = 0;
    void pressed(double x, double y) override { presses.emplace_back(x, y); }
    void moved(double, double) override {}
    void released() override { ++releases; }
};

// Handles events until the recorder holds the wanted total, counting presses from before the call.
// With 200 rounds of 5 ms it gives up after roughly a second of sleeping, and the result tells
// whether the presses came.
bool pump_until(X11Window& w, Recorder& r, int presses) {
    for (int i = 0; i < 200 && int(r.presses.size()) < presses; ++i) {
        w.process_events(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return int(r.presses.size()) >= presses;
}

TEST(GuiX11, EmbedsShowsHidesAndLeavesNothingBehind) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    FakeHost host;
    // Taken after the host has connected, so its connection is part of the baseline and the
    // windows must give back whatever they open.
    const int descriptors = open_descriptors();
    const gui::Typeface typeface;
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto w = X11Window::create(host.window, 720, 360);
        ASSERT_NE(w, nullptr);
        // Comparing the whole list also proves that the window of the previous cycle is gone.
        EXPECT_EQ(host.children(), std::vector<xcb_window_t>{w->id()});
        EXPECT_TRUE(w->show());
        w->paint(gui::testing::playing_view(), 1.0, typeface);
        host.xcb_aux_sync();
        EXPECT_TRUE(host.mapped(w->id()));
        EXPECT_TRUE(w->hide());
        host.xcb_aux_sync();
        EXPECT_FALSE(host.mapped(w->id()));
    }
    // The last window was destroyed at the end of its cycle; the round trip comes before the final
    // look at the children.
    host.xcb_aux_sync();
    EXPECT_TRUE(host.children().empty());
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(GuiX11, ClicksArriveInWindowCoordinates) {
    FakeHost host;
    // 1080 × 540 is the 720 × 360 layout at scale 1.5, the factor used for the click and the hit
    // test below.
    auto w = X11Window::create(host.window, 1080, 540);
    ASSERT_NE(w, nullptr);
    w->show();
    host.xcb_aux_sync();
    Recorder r;
    const gui::Rect& next = gui::layout().next;
    // Layout units become window pixels here. Rounding to whole numbers first allows the exact
    // comparison with the reported position.
    const int x = int((next.x + next.w / 2) * 1.5), y = int((next.y + next.h / 2) * 1.5);
    host.click(x, y);
    // Fatal on failure, because presses[0] does not exist without a press.
    ASSERT_TRUE(pump_until(*w, r, 1));
    EXPECT_EQ(r.presses[0].first, x);
    EXPECT_EQ(r.presses[0].second, y);
    gui::ViewState view = gui::testing::playing_view();
    // The press arrives in scaled pixels, and hit_test is given the scale to find the button from
    // them.
    EXPECT_EQ(gui::hit_test(view, r.presses[0].first, r.presses[0].second, 1.5).kind,
              gui::ActionKind::next_beat);
}

TEST(GuiX11, ABogusParentFailsCleanly) {
    const int descriptors = open_descriptors();
    EXPECT_EQ(X11Window::create(0x7FFFFFF0u, 720, 360), nullptr);
    // A failed create must also close whatever it opened. The count is compared before the host
    // below adds its own connection.
    EXPECT_EQ(open_descriptors(), descriptors);
    FakeHost host;  // the display still works
    // The result is a temporary that ends with this statement, before the host's window is
    // destroyed.
    EXPECT_NE(X11Window::create(host.window, 720, 360), nullptr);
}

}  // namespace
}  // namespace daxen::window
