// The real VST3 bundle's window in a host that embeds it, on a virtual X server: the call
// orders hosts use, the run loop's handlers and timers, clicks reaching the host as edits,
// bad parents, two views at once, and nothing left behind after many open and close cycles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../vst3/vst3_host.hpp"
#include "descriptors.hpp"
#include "gui/layout.hpp"
#include "vst3/abi/plug_view_content_scale.hpp"
#include "x11_parent.hpp"

namespace daxen::testing {
namespace {

namespace fs = std::filesystem;
using namespace daxen::vst3test;

// Loads the plug-in bundle once and drives its editor as a host would. A View takes a new editor
// from an instance's controller, gets the fixture's frame, and is attached to the fixture's X11
// window. From then on its work happens when the test turns the loop. Closing runs in the opposite
// order: removed, then a null frame, then the release. After closing, the tests compare the
// parent's children, the loop's registrations, reference counts and open descriptors with their
// values from before the view.
const Vst3Module& module() {
    static const Vst3Module loaded;
    return loaded;
}

// An X11 window id is a number, not an address, and travels in the pointer argument by value.
// Going through uintptr_t widens the 32-bit id to pointer size first.
void* as_parent(xcb_window_t window) {
    return reinterpret_cast<void*>(std::uintptr_t(window));
}

// One view of an instance's controller, released at the end of the scope.
class View {
  public:
    // The view starts with one reference, owned by this object. Declare a View after its instance,
    // so that it is released while the controller still exists.
    explicit View(const Vst3Instance& instance) {
        v3::IEditController* c = instance.controller();
        view_ = static_cast<v3::IPlugView*>(c->vtbl->controller.create_view(c, "editor"));
    }
    ~View() {
        if (view_ != nullptr) view_->vtbl->unknown.release(view_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    v3::IPlugView* get() const { return view_; }
    // Gives the method table without the object, so callers pass get() again as the first
    // argument.
    const v3::IPlugViewMethods& operator*() const { return view_->vtbl->view; }
    // Releases the host's reference; the count left.
    uint32_t release() {
        // Emptying view_ first keeps the destructor from releasing a second time. Afterwards the
        // other methods must not be used, since they would go through a null pointer.
        v3::IPlugView* view = std::exchange(view_, nullptr);
        return view->vtbl->unknown.release(view);
    }

    // The query adds a reference of its own, which is given back before returning. Otherwise the
    // later check that release() returns 0 would fail.
    v3::tresult scale(float factor) const {
        void* obj = nullptr;
        if (view_->vtbl->unknown.query_interface(view_, v3::kIPlugViewContentScaleSupportIid.data(),
                                                 &obj) != v3::kResultOk) {
            return v3::kNoInterface;
        }
        auto* support = static_cast<v3::IPlugViewContentScaleSupport*>(obj);
        const v3::tresult result = support->vtbl->scale.set_content_scale_factor(support, factor);
        support->vtbl->unknown.release(support);
        return result;
    }
    v3::ViewRect size() const {
        v3::ViewRect rect{};
        EXPECT_EQ((**this).get_size(view_, &rect), v3::kResultOk);
        return rect;
    }

  private:
    v3::IPlugView* view_ = nullptr;
};

// Sends lookups through XDG_CONFIG_HOME to a directory named after the process id, so test
// processes running side by side do not share it and the user's own settings stay out of the
// results.
struct ConfigHome {
    fs::path path = fs::temp_directory_path() / ("daxen-vst3-window-" + std::to_string(getpid()));
    ConfigHome() {
        fs::create_directories(path);
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ConfigHome() { fs::remove_all(path); }
};

// GoogleTest builds a new fixture for each test, so window, loop and frame start fresh while the
// loaded module is shared. The first call to module() comes in SetUp, after config has set the
// environment.
class Vst3Window : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_NE(std::getenv("DISPLAY"), nullptr); }
    void SetUp() override { ASSERT_NE(module().factory(), nullptr); }

    // Nothing of a window is left in the host.
    void expect_nothing_left() {
        EXPECT_TRUE(parent.children().empty());
        EXPECT_TRUE(loop.handlers.empty());
        EXPECT_TRUE(loop.timers.empty());
        // The one remaining reference is the test's own. A higher count would mean that a view
        // still holds the loop.
        EXPECT_EQ(loop.refs, 1);
    }

    ConfigHome config;
    X11Parent parent;
    RunLoop loop;
    // Must stay below loop, whose address it takes: members are built in this order and destroyed
    // in reverse.
    PlugFrame frame{&loop};
};

TEST_F(Vst3Window, TheCallOrdersOfHostsWithAndWithoutAScale) {
    Vst3Instance instance(module());
    // Counted once the instance and the parent's connection exist, so a difference at the end
    // comes from the views.
    const int descriptors = open_descriptors();
    struct Order {
        float scale;        // 0: no scale call
        bool after_attach;  // the scale comes once the view is attached
        int32_t width, height;
    };
    // The unscaled editor is 720 × 360, so 1.5 gives 1080 × 540 and 1.25 gives 900 × 450. The
    // factor 200 is expected to end at 1440 × 720, twice the base size, which shows that large
    // factors are limited.
    for (const Order& o : {Order{0, false, 720, 360}, Order{1.5f, false, 1080, 540},
                           Order{200, true, 1440, 720}, Order{1.25f, true, 900, 450}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << o.scale << " after " << o.after_attach);
        View view(instance);
        ASSERT_NE(view.get(), nullptr);
        EXPECT_EQ((*view).is_platform_type_supported(view.get(), "X11EmbedWindowID"),
                  v3::kResultTrue);
        EXPECT_EQ((*view).is_platform_type_supported(view.get(), "HWND"), v3::kResultFalse);
        EXPECT_EQ((*view).set_frame(view.get(), frame.get()), v3::kResultOk);
        if (o.scale > 0 && !o.after_attach) {
            EXPECT_EQ(view.scale(o.scale), v3::kResultOk);
        }
        ASSERT_EQ((*view).attached(view.get(), as_parent(parent.window()), "X11EmbedWindowID"),
                  v3::kResultOk);
        // Drops requests made while attaching, so the count below covers the scale call alone.
        frame.resizes.clear();
        if (o.scale > 0 && o.after_attach) {
            EXPECT_EQ(view.scale(o.scale), v3::kResultOk);
            // An attached view asks the host for its new size.
            ASSERT_EQ(frame.resizes.size(), 1u);
            EXPECT_EQ(frame.resizes[0].right, o.width);
        }
        const v3::ViewRect rect = view.size();
        EXPECT_EQ(rect.right - rect.left, o.width);
        EXPECT_EQ(rect.bottom - rect.top, o.height);
        loop.run(4);
        EXPECT_EQ(parent.children().size(), 1u);
        EXPECT_EQ(loop.handlers.size(), 1u);
        // Fatal on purpose, because the next lines dereference begin(), which an empty container
        // does not allow.
        ASSERT_EQ(loop.timers.size(), 1u);
        EXPECT_GE(loop.timers.begin()->second, 16u);
        EXPECT_LE(loop.timers.begin()->second, 50u);
        EXPECT_EQ((*view).on_focus(view.get(), 1), v3::kResultOk);
        EXPECT_EQ((*view).removed(view.get()), v3::kResultOk);
        // Checked before the frame is taken away, so removed() alone has to unregister the handler
        // and timer and let go of the loop.
        expect_nothing_left();
        EXPECT_EQ((*view).set_frame(view.get(), nullptr), v3::kResultOk);
        EXPECT_EQ(view.release(), 0u);
    }
    EXPECT_EQ(frame.refs, 1);
    EXPECT_EQ(open_descriptors(), descriptors);

    // Sizes keep to the offered steps, which keep the layout's proportions.
    View view(instance);
    EXPECT_EQ((*view).can_resize(view.get()), v3::kResultTrue);
    // A square of 1000 × 1000 away from the origin. It shrinks to 900 × 450, the 1.25 step, as the
    // 1.5 step would need a width of 1080.
    v3::ViewRect rect{10, 20, 1010, 1020};
    EXPECT_EQ((*view).check_size_constraint(view.get(), &rect), v3::kResultTrue);
    EXPECT_EQ(rect.right - rect.left, 900);
    EXPECT_EQ(rect.bottom - rect.top, 450);
    EXPECT_EQ((*view).on_size(view.get(), &rect), v3::kResultOk);
    EXPECT_EQ(view.size().right, 900);
}

TEST_F(Vst3Window, ClicksOnNextAndPreviousReachTheHostAsEdits) {
    Vst3Instance instance(module());
    ComponentHandler handler;
    v3::IEditController* c = instance.controller();
    ASSERT_EQ(c->vtbl->controller.set_component_handler(c, handler.get()), v3::kResultOk);
    View view(instance);
    (*view).set_frame(view.get(), frame.get());
    ASSERT_EQ((*view).attached(view.get(), as_parent(parent.window()), "X11EmbedWindowID"),
              v3::kResultOk);
    loop.run(3);

    // Converts the stored normalized value to a beat number; normalized 0 is beat 1.
    const auto beat = [&] {
        return c->vtbl->controller.normalized_param_to_plain(
            c, kBeatId, c->vtbl->controller.get_param_normalized(c, kBeatId));
    };
    const auto edit = [&](const char* what) {
        return std::string(what) + " " + std::to_string(kBeatId);
    };
    // No scale was set, so layout units equal window pixels and the button centres can be clicked
    // unconverted.
    const gui::Layout& l = gui::layout();
    // A busy machine may take a while to deliver the click; the loop turns until it has.
    const auto run_until = [&](double wanted) {
        // The limit of 100 rounds makes a lost click fail in the check that follows instead of
        // hanging the test.
        for (int i = 0; i < 100 && beat() != wanted; ++i) loop.run(2);
    };
    parent.click(int(l.next.x + l.next.w / 2), int(l.next.y + l.next.h / 2));
    run_until(2.0);
    EXPECT_EQ(beat(), 2.0);
    // Read back from the controller, so that the expected text gets the same six-decimal rounding
    // from to_string.
    const double normalized = c->vtbl->controller.get_param_normalized(c, kBeatId);
    const std::vector<std::string> next{
        edit("begin"), edit("value") + " " + std::to_string(normalized), edit("end")};
    // Comparing the whole list also catches a wrong order, a repeated value or an edit left open.
    EXPECT_EQ(handler.edits, next);

    handler.edits.clear();
    parent.click(int(l.previous.x + l.previous.w / 2), int(l.previous.y + l.previous.h / 2));
    run_until(1.0);
    EXPECT_EQ(beat(), 1.0);
    const std::vector<std::string> previous{edit("begin"), edit("value") + " 0.000000",
                                            edit("end")};
    EXPECT_EQ(handler.edits, previous);
    parent.screenshot(DAXEN_SCREENSHOT_DIR, "vst3-window", 720, 360);

    EXPECT_EQ((*view).removed(view.get()), v3::kResultOk);
    expect_nothing_left();
    (*view).set_frame(view.get(), nullptr);
    // The handler is destroyed before the instance, so the controller has to let go of it here.
    c->vtbl->controller.set_component_handler(c, nullptr);
}

TEST_F(Vst3Window, BadParentsAndHostsWithoutARunLoopFailCleanly) {
    Vst3Instance instance(module());
    const int descriptors = open_descriptors();
    {
        View view(instance);
        (*view).set_frame(view.get(), frame.get());
        EXPECT_NE((*view).attached(view.get(), as_parent(0x7FFFFFF0u), "X11EmbedWindowID"),
                  v3::kResultOk);
        EXPECT_NE((*view).attached(view.get(), nullptr, "X11EmbedWindowID"), v3::kResultOk);
        // The window is real this time, so the platform type alone must cause the refusal.
        EXPECT_NE((*view).attached(view.get(), as_parent(parent.window()), "HWND"), v3::kResultOk);
        expect_nothing_left();
        // The same view attaches once it is given a real parent.
        EXPECT_EQ((*view).attached(view.get(), as_parent(parent.window()), "X11EmbedWindowID"),
                  v3::kResultOk);
        EXPECT_EQ(parent.children().size(), 1u);
        (*view).removed(view.get());
        (*view).set_frame(view.get(), nullptr);
    }
    // This frame offers no run loop, so attaching must fail although the parent is valid.
    PlugFrame without_loop(nullptr);
    {
        View view(instance);
        (*view).set_frame(view.get(), without_loop.get());
        EXPECT_NE((*view).attached(view.get(), as_parent(parent.window()), "X11EmbedWindowID"),
                  v3::kResultOk);
        (*view).set_frame(view.get(), nullptr);
    }
    expect_nothing_left();
    EXPECT_EQ(without_loop.refs, 1);
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(Vst3Window, TwoViewsAtOnce) {
    Vst3Instance a(module()), b(module());
    // Two of the three views belong to the same instance, so this covers both views across
    // instances and views sharing a controller.
    View first(a), second(b), third(a);
    for (const View* view : {&first, &second, &third}) {
        (**view).set_frame(view->get(), frame.get());
        ASSERT_EQ((**view).attached(view->get(), as_parent(parent.window()), "X11EmbedWindowID"),
                  v3::kResultOk);
    }
    loop.run(3);
    EXPECT_EQ(parent.children().size(), 3u);
    EXPECT_EQ(loop.handlers.size(), 3u);
    EXPECT_EQ(loop.timers.size(), 3u);
    (*first).removed(first.get());
    loop.run(3);
    // Closing one view must leave the windows and timers of the other two alone, even though all
    // share one frame and loop.
    EXPECT_EQ(parent.children().size(), 2u);
    EXPECT_EQ(loop.timers.size(), 2u);
    for (View* view : {&second, &third}) {
        (**view).removed(view->get());
        (**view).set_frame(view->get(), nullptr);
        EXPECT_EQ(view->release(), 0u);
    }
    (*first).set_frame(first.get(), nullptr);
    expect_nothing_left();
}

TEST_F(Vst3Window, AHundredOpenCloseCyclesLeaveNothingBehind) {
    Vst3Instance instance(module());
    const int descriptors = open_descriptors();
    // Repetition makes small leaks plain: one descriptor lost per cycle would end as 100 extra.
    for (int i = 0; i < 100; ++i) {
        View view(instance);
        (*view).set_frame(view.get(), frame.get());
        ASSERT_EQ((*view).attached(view.get(), as_parent(parent.window()), "X11EmbedWindowID"),
                  v3::kResultOk);
        loop.run(1);
        (*view).removed(view.get());
        (*view).set_frame(view.get(), nullptr);
    }
    expect_nothing_left();
    EXPECT_EQ(frame.refs, 1);
    EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
}  // namespace daxen::testing
