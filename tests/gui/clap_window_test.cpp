// The real bundle's window in a host that embeds it, on a virtual X server: the call orders
// hosts use, clicks and drags reaching the parameters as gestures, favourites, bad parents,
// two instances, and nothing left behind after many open and close cycles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../clap/clap_host.hpp"
#include "clap/abi/gui.hpp"
#include "clap/abi/posix_fd_support.hpp"
#include "clap/abi/timer_support.hpp"
#include "descriptors.hpp"
#include "gui/layout.hpp"
#include "x11_parent.hpp"

namespace daxen::testing {
namespace {

namespace fs = std::filesystem;

// A host with an event loop: it watches the descriptors and runs the timers the plug-in
// registers, and records the parameter events the plug-in sends back through flush.
class WindowHost : public X11Parent {
  public:
    // Starts from the bare host's table and replaces only the two entries this class needs. The
    // table keeps a pointer to this object in host_data, and each callback finds its host through
    // it, so the object must stay at its address while a plug-in uses it. With offer_event_loop
    // false the plug-in is told of neither descriptors nor timers.
    explicit WindowHost(bool offer_event_loop = true) : offer_(offer_event_loop) {
        host_ = *bare_host();
        host_.host_data = this;
        host_.get_extension = &WindowHost::extension;
    }
    const abi::Host* host() const { return &host_; }

    // One turn of the event loop: every watched descriptor and every timer, then a flush
    // when the plug-in asked for one.
    void run(const abi::Plugin* plugin, int turns = 20) {
        // The three tables are fetched once for the whole run and used without a null check. The
        // first two are needed only when something is registered, the third only when a flush was
        // requested.
        const auto* fd = static_cast<const abi::PluginPosixFdSupport*>(
            plugin->get_extension(plugin, abi::kExtPosixFdSupport));
        const auto* timer = static_cast<const abi::PluginTimerSupport*>(
            plugin->get_extension(plugin, abi::kExtTimerSupport));
        const auto* params =
            static_cast<const abi::PluginParams*>(plugin->get_extension(plugin, abi::kExtParams));
        for (int i = 0; i < turns; ++i) {
            // Nothing is polled first: each descriptor is reported as readable on every turn, so
            // the plug-in has to accept a call that finds no data waiting.
            for (int f : fds_) fd->on_fd(plugin, f, abi::kPosixFdRead);
            // The period is ignored and each timer fires once per turn, which keeps the number of
            // timer calls tied to the turn count and not to the clock.
            for (const auto& [id, period] : timers_) timer->on_timer(plugin, id);
            if (flush_requested_) {
                // Cleared before the flush, so a request the plug-in makes while flushing is kept
                // for the next turn.
                flush_requested_ = false;
                // An empty input list: its size is 0 and its getter returns null, so the flush
                // brings nothing to the plug-in and only collects what it sends.
                abi::InputEvents none{nullptr, [](const abi::InputEvents*) { return 0u; },
                                      [](const abi::InputEvents*, uint32_t) {
                                          return static_cast<const abi::EventHeader*>(nullptr);
                                      }};
                // The list's context is this host, which is how the static push finds the events
                // vector to append to.
                abi::OutputEvents out{this, &WindowHost::push};
                params->flush(plugin, &none, &out);
            }
            // The pause leaves time for X events to arrive between turns. The default 20 turns
            // therefore take at least 100 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Descriptors in the order of registration; the tests read it directly to see that a closed
    // window has unregistered its own.
    std::vector<int> fds_;
    // Timer id to requested period. An entry lives from registration until the plug-in unregisters
    // that id.
    std::map<abi::Id, uint32_t> timers_;
    std::vector<std::string> events;  // "begin <id>", "value <id> <v>", "end <id>"

  private:
    static WindowHost& self(const abi::Host* h) { return *static_cast<WindowHost*>(h->host_data); }
    // Turns each event into a line of text so that a test can compare whole sequences. The
    // header's type decides which event struct the pointer is cast to.
    static bool push(const abi::OutputEvents* list, const abi::EventHeader* e) {
        auto* me = static_cast<WindowHost*>(list->ctx);
        if (e->type == abi::kEventParamValue) {
            const auto* v = reinterpret_cast<const abi::EventParamValue*>(e);
            // std::to_string prints a double with six decimals, so a value of 1 is recorded as
            // "1.000000" and the expected strings must be written that way.
            me->events.push_back("value " + std::to_string(v->param_id) + " " +
                                 std::to_string(v->value));
        } else if (e->type == abi::kEventParamGestureBegin ||
                   e->type == abi::kEventParamGestureEnd) {
            const auto* g = reinterpret_cast<const abi::EventParamGesture*>(e);
            me->events.push_back(
                std::string(e->type == abi::kEventParamGestureBegin ? "begin " : "end ") +
                std::to_string(g->param_id));
        }
        // Event types that are not recorded are accepted too, so the plug-in never sees a full
        // list.
        return true;
    }
    static const void* extension(const abi::Host* h, const char* extension_id) {
        // The tables are static and shared by all hosts. Their lambdas capture nothing and reach
        // the right host through the pointer they are given.
        static const abi::HostPosixFdSupport fd{
            [](const abi::Host* host, int f, abi::PosixFdFlags) {
                self(host).fds_.push_back(f);
                return true;
            },
            [](const abi::Host*, int, abi::PosixFdFlags) { return true; },
            [](const abi::Host* host, int f) {
                auto& fds = self(host).fds_;
                // Removes every entry equal to f, and reports success even when there was none.
                fds.erase(std::remove(fds.begin(), fds.end(), f), fds.end());
                return true;
            }};
        static const abi::HostTimerSupport timer{
            [](const abi::Host* host, uint32_t period, abi::Id* id) {
                // The counter is shared by all hosts in the process, so two instances do not get
                // the same timer id even when they sit in one host.
                static abi::Id next = 1;
                *id = next++;
                self(host).timers_[*id] = period;
                return true;
            },
            [](const abi::Host* host, abi::Id id) { return self(host).timers_.erase(id) == 1; }};
        // Rescan and clear do nothing here. A flush request only sets a flag, and run makes the
        // call later, so the plug-in is never re-entered from its own request.
        static const abi::HostParams params{
            [](const abi::Host*, uint32_t) {}, [](const abi::Host*, abi::Id, uint32_t) {},
            [](const abi::Host* host) { self(host).flush_requested_ = true; }};
        const std::string which = extension_id;
        // Answered before the event loop check, so a host without descriptors and timers still
        // offers parameters.
        if (which == abi::kExtParams) return &params;
        if (!self(h).offer_) return nullptr;
        if (which == abi::kExtPosixFdSupport) return &fd;
        if (which == abi::kExtTimerSupport) return &timer;
        return nullptr;
    }

    bool offer_;
    bool flush_requested_ = false;
    abi::Host host_{};
};

// The GUI extension has to exist, because the pointer is dereferenced at once.
const abi::PluginGui& gui_of(const Instance& instance) {
    return *instance.extension<abi::PluginGui>(abi::kExtGui);
}

// Wraps an X window id in the struct set_parent takes. The api string has to match the union
// member that is filled in.
abi::Window x11(xcb_window_t w) {
    abi::Window window{};
    window.api = abi::kWindowApiX11;
    window.x11 = w;
    return window;
}

// Points XDG_CONFIG_HOME at a directory of its own, so the favourites a test saves stay out of the
// user's configuration. The process id in the name keeps test processes that run at the same time
// apart.
struct ConfigHome {
    fs::path path = fs::temp_directory_path() / ("daxen-window-" + std::to_string(getpid()));
    ConfigHome() {
        fs::create_directories(path);
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    // Each test has its own fixture object, so removing the directory here lets the next test
    // start without saved favourites.
    ~ConfigHome() { fs::remove_all(path); }
};

// The order of the members matters: config comes first, so the variable is set before the bundle
// is loaded and the directory outlives the bundle.
class ClapWindow : public ::testing::Test {
  protected:
    // The tests need an X server, so a missing DISPLAY is reported as a failure and not passed
    // over.
    static void SetUpTestSuite() { ASSERT_NE(std::getenv("DISPLAY"), nullptr); }
    ConfigHome config;
    LoadedBundle bundle;
};

TEST_F(ClapWindow, OffersOnlyEmbeddedX11WhenTheHostHasAnEventLoop) {
    // The same two calls succeed below with a full host, so the refusal here comes from the
    // missing descriptor and timer support.
    WindowHost without(false);
    Instance plain(bundle, without.host());
    EXPECT_FALSE(gui_of(plain).is_api_supported(plain.plugin(), abi::kWindowApiX11, false));
    EXPECT_FALSE(gui_of(plain).create(plain.plugin(), abi::kWindowApiX11, false));

    WindowHost host;
    Instance instance(bundle, host.host());
    const abi::PluginGui& gui = gui_of(instance);
    EXPECT_TRUE(gui.is_api_supported(instance.plugin(), abi::kWindowApiX11, false));
    EXPECT_FALSE(gui.is_api_supported(instance.plugin(), abi::kWindowApiX11, true));
    EXPECT_FALSE(gui.is_api_supported(instance.plugin(), "cocoa", false));
    // Both outputs start with values that differ from the expected ones, so a call that returns
    // true without writing them is noticed.
    const char* api = nullptr;
    bool floating = true;
    EXPECT_TRUE(gui.get_preferred_api(instance.plugin(), &api, &floating));
    EXPECT_STREQ(api, abi::kWindowApiX11);
    EXPECT_FALSE(floating);
}

TEST_F(ClapWindow, TheCallOrdersOfHostsWithAndWithoutAScale) {
    WindowHost host;
    Instance instance(bundle, host.host());
    const abi::PluginGui& gui = gui_of(instance);
    // Counted after the instance exists, so that only descriptors opened by the windows can change
    // the number.
    const int descriptors = open_descriptors();
    struct Order {
        double scale;  // 0: no set_scale call
        uint32_t width, height;
    };
    // The base size is 720 by 360, so 1.5 gives 720 * 1.5 = 1080 by 540. A scale of 200 has to
    // give 1440 by 720, the size for a scale of 2.
    for (const Order& o : {Order{0, 720, 360}, Order{1.5, 1080, 540}, Order{200, 1440, 720},
                           Order{1.25, 900, 450}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << o.scale);
        ASSERT_TRUE(gui.create(instance.plugin(), abi::kWindowApiX11, false));
        if (o.scale > 0) {
            EXPECT_TRUE(gui.set_scale(instance.plugin(), o.scale));
        }
        uint32_t w = 0, h = 0;
        // The size is asked for before set_parent, because a host needs it to size its own
        // container before it embeds the window.
        ASSERT_TRUE(gui.get_size(instance.plugin(), &w, &h));
        EXPECT_EQ(w, o.width);
        EXPECT_EQ(h, o.height);
        const abi::Window parent = x11(host.window());
        ASSERT_TRUE(gui.set_parent(instance.plugin(), &parent));
        ASSERT_TRUE(gui.show(instance.plugin()));
        host.run(instance.plugin(), 4);
        EXPECT_EQ(host.children().size(), 1u);
        // An open window registers exactly one descriptor and one timer. More would mean that some
        // are registered twice.
        EXPECT_EQ(host.fds_.size(), 1u);
        EXPECT_EQ(host.timers_.size(), 1u);
        EXPECT_TRUE(gui.hide(instance.plugin()));
        gui.destroy(instance.plugin());
        EXPECT_TRUE(host.children().empty());
        // destroy has to unregister both by itself, since the host goes on calling whatever is
        // still in its lists.
        EXPECT_TRUE(host.fds_.empty());
        EXPECT_TRUE(host.timers_.empty());
    }
    EXPECT_EQ(open_descriptors(), descriptors);

    // Resizing keeps to the offered steps.
    uint32_t w = 1000, h = 1000;
    // No window is open at this point. The next step, 1080 wide, does not fit into 1000, so the
    // answer is 900 by 450 although the height would allow more.
    EXPECT_TRUE(gui.adjust_size(instance.plugin(), &w, &h));
    EXPECT_EQ(w, 900u);
    EXPECT_EQ(h, 450u);
}

TEST_F(ClapWindow, ClicksAndDragsBecomeGesturesTheHostSees) {
    WindowHost host;
    Instance instance(bundle, host.host());
    const abi::PluginGui& gui = gui_of(instance);
    ASSERT_TRUE(gui.create(instance.plugin(), abi::kWindowApiX11, false));
    const abi::Window parent = x11(host.window());
    ASSERT_TRUE(gui.set_parent(instance.plugin(), &parent));
    ASSERT_TRUE(gui.show(instance.plugin()));
    host.run(instance.plugin(), 3);

    const gui::Layout& l = gui::layout();
    // A busy machine may take a while to deliver a click; the loop turns until it has.
    const auto run_until = [&](auto done) {
        // At most 100 rounds of two turns, a second or so. It gives up without a failure of its
        // own, so the checks after each call have to catch a missing event.
        for (int i = 0; i < 100 && !done(); ++i) host.run(instance.plugin(), 2);
    };
    // No scale was set, so layout coordinates are window pixels and can be clicked directly.
    host.click(int(l.next.x + l.next.w / 2), int(l.next.y + l.next.h / 2));
    run_until([&] { return host.events.size() >= 3; });
    EXPECT_EQ(instance.value(kBeatId), 1.0);  // beat number 2
    const std::vector<std::string> next{"begin " + std::to_string(kBeatId),
                                        "value " + std::to_string(kBeatId) + " 1.000000",
                                        "end " + std::to_string(kBeatId)};
    // The whole sequence is compared, so the value has to lie between begin and end, with no extra
    // event.
    EXPECT_EQ(host.events, next);

    host.events.clear();
    host.click(int(l.previous.x + 10), int(l.previous.y + 10));
    // Both clicks are sent before the loop turns again. Each gives begin, value and end, which
    // makes the six events waited for.
    host.click(int(l.random.x + 10), int(l.random.y + 10));
    run_until([&] { return host.events.size() >= 6; });
    // Previous leads from 1 back to 0, so this holds on every run only if random never picks the
    // beat that is already chosen.
    EXPECT_NE(instance.value(kBeatId), 0.0);
    EXPECT_EQ(host.events.size(), 6u);

    // A fader drag from its middle to its left end is one gesture.
    host.events.clear();
    const gui::Rect& t = l.fader_tracks[1];
    host.pointer(XCB_MOTION_NOTIFY, 0, int(t.x + t.w / 2), int(t.y + t.h / 2));
    host.pointer(XCB_BUTTON_PRESS, 1);
    // The drag ends 20 pixels outside the track: the fader has to follow the held pointer there
    // and stop at 0.
    host.pointer(XCB_MOTION_NOTIFY, 0, int(t.x - 20), int(t.y + t.h / 2));
    host.pointer(XCB_BUTTON_RELEASE, 1);
    // rfind with position 0 matches only at the start, so this waits until the latest event is the
    // end of a gesture.
    run_until([&] { return !host.events.empty() && host.events.back().rfind("end", 0) == 0; });
    EXPECT_EQ(instance.value(kBassId), 0.0);
    // How many values come in between depends on how the motion is delivered, so only the minimum
    // and the two ends are fixed.
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front(), "begin " + std::to_string(kBassId));
    EXPECT_EQ(host.events.back(), "end " + std::to_string(kBassId));

    // The star goes into the favourites file, which a new instance reads.
    host.click(int(l.favourite.x + 10), int(l.favourite.y + 10));
    run_until([&] { return fs::exists(config.path / "daxen-ku" / "favourites"); });
    std::ifstream file(config.path / "daxen-ku" / "favourites");
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    // The parameter counts beats from 0 and the file from 1: a value of 4 is stored as "soul 5".
    EXPECT_EQ(line, "soul " + std::to_string(int(instance.value(kBeatId)) + 1));
    host.run(instance.plugin(), 3);
    host.screenshot(DAXEN_SCREENSHOT_DIR, "clap-window", 720, 360);
    gui.destroy(instance.plugin());
}

TEST_F(ClapWindow, ABogusParentFailsAndTwoInstancesLiveSideBySide) {
    WindowHost host;
    Instance a(bundle, host.host()), b(bundle, host.host());
    ASSERT_TRUE(gui_of(a).create(a.plugin(), abi::kWindowApiX11, false));
    const abi::Window bogus = x11(0x7FFFFFF0u);
    // A refused parent leaves the GUI created but without a window, so show fails as well. The
    // real parent further down is then accepted without a second create.
    EXPECT_FALSE(gui_of(a).set_parent(a.plugin(), &bogus));
    EXPECT_FALSE(gui_of(a).show(a.plugin()));
    const abi::Window parent = x11(host.window());
    ASSERT_TRUE(gui_of(a).set_parent(a.plugin(), &parent));
    ASSERT_TRUE(gui_of(b).create(b.plugin(), abi::kWindowApiX11, false));
    ASSERT_TRUE(gui_of(b).set_parent(b.plugin(), &parent));
    EXPECT_TRUE(gui_of(a).show(a.plugin()));
    EXPECT_TRUE(gui_of(b).show(b.plugin()));
    EXPECT_EQ(host.children().size(), 2u);
    gui_of(a).destroy(a.plugin());
    // Closing the first window must not take the second with it, although both share one host and
    // one parent.
    EXPECT_EQ(host.children().size(), 1u);
    gui_of(b).destroy(b.plugin());
    EXPECT_TRUE(host.children().empty());
}

TEST_F(ClapWindow, AHundredOpenCloseCyclesLeaveNothingBehind) {
    WindowHost host;
    Instance instance(bundle, host.host());
    const abi::PluginGui& gui = gui_of(instance);
    const int descriptors = open_descriptors();
    const abi::Window parent = x11(host.window());
    // The loop is never run, so each window is destroyed before any descriptor or timer call
    // reaches it. One descriptor lost per cycle would raise the count by 100.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(gui.create(instance.plugin(), abi::kWindowApiX11, false));
        ASSERT_TRUE(gui.set_parent(instance.plugin(), &parent));
        ASSERT_TRUE(gui.show(instance.plugin()));
        gui.destroy(instance.plugin());
    }
    EXPECT_TRUE(host.children().empty());
    EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
}  // namespace daxen::testing
