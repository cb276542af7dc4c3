// The real LV2 bundle's window in a host that embeds it, on a virtual X server: the UI found
// through lilv, shown in the host's window and idled, clicks and drags written to the ports
// inside touch gestures, the host's scale and resizing, bad parents, two windows at once, and
// nothing left behind after many open and close cycles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "descriptors.hpp"
#include "gui/layout.hpp"
#include "lv2_ui_host.hpp"

namespace daxen::testing {
namespace {

namespace fs = std::filesystem;
using lv2test::kFirstControlPort;

// Opens the LV2 window through UiHost, sends real pointer events to it and compares the port
// writes and touch calls that come back as text. Values go the other way as port events or, with
// instance access, straight from the running plug-in. The window does its work only in idle calls,
// so each test turns the host's loop before it looks at a result. Window sizes and descriptor
// counts show whether opening, resizing and closing work.
constexpr uint32_t kSoundPort = kFirstControlPort;
// Comes to 12, which the expected strings below spell out, so they have to change if the ports
// move.
constexpr uint32_t kBeatPort = kFirstControlPort + 1;
constexpr uint32_t kBassPort = kFirstControlPort + 3;

// Keeps saved settings in a directory of this process and removes it after each test. It must be
// made before the plug-in's code can look the variable up.
struct ConfigHome {
    fs::path path = fs::temp_directory_path() / ("daxen-lv2-window-" + std::to_string(getpid()));
    ConfigHome() {
        fs::create_directories(path);
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ConfigHome() { fs::remove_all(path); }
};

// Members are built in this order and destroyed in reverse: library and dsp both use world, so it
// has to come before them.
class Lv2Window : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_NE(std::getenv("DISPLAY"), nullptr); }
    // UiHost::open uses the descriptor without a check, so a test must not start without one.
    void SetUp() override { ASSERT_NE(library.descriptor, nullptr) << library.binary; }
    ConfigHome config;
    lv2test::World world;
    UiLibrary library{world};
    lv2test::Instance dsp{world, 48000.0};
};

TEST_F(Lv2Window, TheBundleDescribesAnIdledX11UiInThePluginsLibrary) {
    // Counts UIs of every type, so a second one of another kind would fail here too.
    EXPECT_EQ(library.count, 1);
    EXPECT_EQ(library.uri, std::string(lv2test::kPluginUri) + "#ui");
    char* plugin_binary =
        lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(world.plugin())), nullptr);
    EXPECT_EQ(library.binary, plugin_binary);
    lilv_free(plugin_binary);

    LilvWorld* w = world.world();
    LilvNode* ui = lilv_new_uri(w, library.uri.c_str());
    const auto objects = [&](const char* predicate) {
        LilvNode* p = lilv_new_uri(w, predicate);
        // The null object is a wildcard: every value of this predicate for the UI is returned.
        LilvNodes* found = lilv_world_find_nodes(w, ui, p, nullptr);
        std::vector<std::string> out;
        LILV_FOREACH(nodes, i, found) out.emplace_back(lilv_node_as_uri(lilv_nodes_get(found, i)));
        lilv_nodes_free(found);
        lilv_node_free(p);
        // The order of the results is not fixed, so they are sorted. The expected lists below are
        // therefore written in alphabetical order.
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> required{LV2_UI__idleInterface, LV2_UI__parent};
    // An exact match, because a host that lacks a required feature may not load the UI at all. The
    // optional features are only searched for, so that list may grow.
    EXPECT_EQ(objects(LV2_CORE__requiredFeature), required);
    const std::vector<std::string> data{LV2_UI__idleInterface, LV2_UI__resize};
    EXPECT_EQ(objects(LV2_CORE__extensionData), data);
    const auto optional = objects(LV2_CORE__optionalFeature);
    for (const char* f : {LV2_UI__resize, LV2_UI__touch, LV2_INSTANCE_ACCESS_URI}) {
        EXPECT_NE(std::find(optional.begin(), optional.end(), f), optional.end()) << f;
    }
    // The lambda uses this node, so it is freed only after the last query.
    lilv_node_free(ui);
    for (const char* e : {LV2_UI__idleInterface, LV2_UI__resize}) {
        EXPECT_NE(library.descriptor->extension_data(e), nullptr) << e;
    }
    EXPECT_EQ(library.descriptor->extension_data(LV2_UI__showInterface), nullptr);
}

TEST_F(Lv2Window, ClicksAndDragsAreTouchedPortWrites) {
    UiHost host(world, library);
    ASSERT_TRUE(host.open(dsp));
    ASSERT_EQ(host.children().size(), 1u);
    // The widget is the X window id stored in a pointer, not an address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(host.widget), host.children().front());
    ASSERT_EQ(host.sizes.size(), 1u);
    EXPECT_EQ(host.sizes.front(), std::make_pair(720, 360));
    // The host's values arrive as port events; the window browses on from them.
    host.port_event(kSoundPort, 2.0f);
    // Sent after the window opened, so the next click has to count from 5 and write 6, not from
    // the port's default.
    host.port_event(kBeatPort, 5.0f);
    host.run(3);

    const gui::Layout& l = gui::layout();
    host.click(int(l.next.x + l.next.w / 2), int(l.next.y + l.next.h / 2));
    host.run_until([&] { return host.events.size() >= 3; });
    const std::vector<std::string> next{"touch 12 on", "write 12 6", "touch 12 off"};
    EXPECT_EQ(host.events, next);

    host.events.clear();
    host.click(int(l.previous.x + 10), int(l.previous.y + 10));
    host.run_until([&] { return host.events.size() >= 3; });
    // The host never reports the 6 back, so writing 5 shows that the window keeps its own edits as
    // the current value.
    const std::vector<std::string> previous{"touch 12 on", "write 12 5", "touch 12 off"};
    EXPECT_EQ(host.events, previous);

    // A fader drag from its middle to its left end is one gesture ending at silence.
    host.events.clear();
    const gui::Rect& t = l.fader_tracks[1];
    host.pointer(XCB_MOTION_NOTIFY, 0, int(t.x + t.w / 2), int(t.y + t.h / 2));
    host.pointer(XCB_BUTTON_PRESS, 1);
    host.pointer(XCB_MOTION_NOTIFY, 0, int(t.x - 20), int(t.y + t.h / 2));
    host.pointer(XCB_BUTTON_RELEASE, 1);
    const std::string off = "touch " + std::to_string(kBassPort) + " off";
    // Waits for the release and not for a number of events, since the motion may give more than
    // one write.
    host.run_until([&] { return !host.events.empty() && host.events.back() == off; });
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front(), "touch " + std::to_string(kBassPort) + " on");
    // The last write has to be the end position, 0, and has to come before the touch is released.
    EXPECT_EQ(host.events[host.events.size() - 2], "write " + std::to_string(kBassPort) + " 0");
    EXPECT_EQ(host.events.back(), off);

    host.run(3);
    host.screenshot(DAXEN_SCREENSHOT_DIR, "lv2-window", 720, 360);
    EXPECT_EQ(host.idle_refusals, 0);
}

TEST_F(Lv2Window, WithoutTouchOrInstanceAccessEditsStillReachThePorts) {
    UiHost host(world, library);
    Offer bare;
    bare.touch = false;
    bare.resize = false;
    bare.instance_access = false;
    ASSERT_TRUE(host.open(dsp, bare));
    host.run(3);
    const gui::Layout& l = gui::layout();
    host.click(int(l.next.x + 10), int(l.next.y + 10));
    host.run_until([&] { return !host.events.empty(); });
    // No port event was sent, so the window counts from its initial beat 1 and writes 2. Without
    // the touch feature the write stands alone.
    const std::vector<std::string> next{"write 12 2"};
    EXPECT_EQ(host.events, next);
    EXPECT_TRUE(host.sizes.empty());
}

// Through instance access the window reads what the plug-in plays: its title line then differs
// from the one a window without that access shows.
TEST_F(Lv2Window, WithInstanceAccessItShowsWhatThePluginPlays) {
    dsp.activate();
    dsp.free_wheel() = 1.0f;  // the first block waits for the beat
    dsp.begin_events();
    dsp.position(0, 1.0f, 120.0f);
    dsp.run(512);
    // A fresh event list for the second block, so the position is not sent twice.
    dsp.begin_events();
    dsp.run(512);
    bool sounding = false;
    for (float sample : dsp.audio(0)) sounding = sounding || sample != 0.0f;
    // Without sound the plug-in might have no title to show, and the comparison below would prove
    // nothing.
    ASSERT_TRUE(sounding);

    const gui::Rect& title = gui::layout().title;
    // Each call opens a window of its own, which the host's destructor closes on return, so the
    // two never overlap.
    const auto title_pixels = [&](bool instance_access) {
        UiHost host(world, library);
        Offer offer;
        offer.instance_access = instance_access;
        EXPECT_TRUE(host.open(dsp, offer));
        host.run(3);
        if (instance_access) host.screenshot(DAXEN_SCREENSHOT_DIR, "lv2-window-playing", 720, 360);
        return host.pixels(int(title.x), int(title.y), int(title.w), int(title.h));
    };
    const std::vector<uint8_t> with = title_pixels(true), without = title_pixels(false);
    // An empty result would also differ from real pixels, so it is ruled out first.
    ASSERT_FALSE(with.empty());
    EXPECT_NE(with, without);
}

// The window reads the plug-in while its audio thread runs and its build finishes: only the
// feed's atomics and the titles board cross between them (run under the thread sanitizer).
TEST_F(Lv2Window, ReadsThePluginWhileItsAudioThreadRuns) {
    dsp.activate();
    dsp.begin_events();
    dsp.position(0, 1.0f, 120.0f);  // the plug-in keeps time from here
    // These two flags are all that the test's own threads share while the audio runs. Events and
    // position are set before the thread starts.
    std::atomic<bool> stop{false}, sounding{false};
    std::thread audio([&] {
        while (!stop.load()) {
            dsp.run(512);
            for (float sample : dsp.audio(0)) {
                if (sample != 0.0f) sounding.store(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    UiHost host(world, library);
    // Only an EXPECT: leaving the test here would destroy a thread that has not been joined, and
    // that ends the process.
    EXPECT_TRUE(host.open(dsp));
    // Up to 3000 turns of 5 ms, about 15 seconds, for the first sound to come.
    for (int i = 0; i < 3000 && !sounding.load(); ++i) host.run(1);
    host.run(10);
    // Closed while the audio thread still runs, so that the closing overlaps with it as well.
    host.close();
    stop.store(true);
    audio.join();
    EXPECT_TRUE(sounding.load());
}

TEST_F(Lv2Window, TheHostsScaleAndResizingKeepToTheSteps) {
    struct Case {
        float scale;
        int width, height;
    };
    // The scale may come as a factor or as a percentage: 1.5 and 150 both give 1080 by 540.
    for (const Case& c :
         {Case{0, 720, 360}, Case{1.5f, 1080, 540}, Case{150, 1080, 540}, Case{1.25f, 900, 450}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale);
        // A new host for each case, because sizes keeps growing over the life of a host.
        UiHost host(world, library);
        Offer offer;
        offer.scale = c.scale;
        ASSERT_TRUE(host.open(dsp, offer));
        host.run(2);
        ASSERT_EQ(host.sizes.size(), 1u);
        EXPECT_EQ(host.sizes.front(), std::make_pair(c.width, c.height));
        const auto id = xcb_window_t(reinterpret_cast<uintptr_t>(host.widget));
        // Asks the X server for the real size, where the check above sees only what the window
        // requested.
        EXPECT_EQ(host.size_of(id), std::make_pair(c.width, c.height));
        // The host's container grows: the window takes the largest step that fits.
        EXPECT_EQ(host.resize_ui(1000, 1000), 0);
        // The resize reaches the X server later, so the loop turns until it shows. 1080 would not
        // fit into 1000, which leaves 900 by 450.
        host.run_until([&] { return host.size_of(id) == std::make_pair(900, 450); });
        EXPECT_EQ(host.size_of(id), std::make_pair(900, 450));
    }
}

TEST_F(Lv2Window, BadParentsFailCleanlyAndTwoWindowsLiveSideBySide) {
    // Counted before the host exists and again after the inner scope has destroyed it, so what the
    // host itself holds does not matter.
    const int descriptors = open_descriptors();
    {
        UiHost host(world, library);
        Offer none;
        none.parent = false;
        EXPECT_FALSE(host.open(dsp, none));
        Offer bogus;
        bogus.parent_id = 0x7FFFFFF0u;
        // The same host tries again after a refusal; open builds its feature list anew on each
        // call.
        EXPECT_FALSE(host.open(dsp, bogus));
        EXPECT_TRUE(host.children().empty());
    }
    EXPECT_EQ(open_descriptors(), descriptors);

    lv2test::Instance other(world, 48000.0);
    UiHost a(world, library), b(world, library);
    ASSERT_TRUE(a.open(dsp));
    ASSERT_TRUE(b.open(other));
    a.run(2);
    b.run(2);
    EXPECT_EQ(a.children().size(), 1u);
    EXPECT_EQ(b.children().size(), 1u);
    a.close();
    EXPECT_TRUE(a.children().empty());
    // The remaining window is idled once more to show that it still works after the other has
    // closed.
    b.run(2);
    b.close();
    EXPECT_TRUE(b.children().empty());
}

TEST_F(Lv2Window, AHundredOpenCloseCyclesLeaveNothingBehind) {
    UiHost host(world, library);
    // Here the host lives through both counts, so it is made before the first one.
    const int descriptors = open_descriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(host.open(dsp));
        // One idle call per cycle, so each window has handled its first events before it is
        // closed.
        host.run(1);
        host.close();
    }
    EXPECT_TRUE(host.children().empty());
    EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
}  // namespace daxen::testing
