// The plug-in window as a VST3 view: embedded in the host's X11 window, driven by the host's
// run loop, its parameter edits sent through the component handler.
#include "vst3/plug_view.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/param_mapping.hpp"
#include "vst3/abi/plug_view_content_scale.hpp"
#include "vst3/param_values.hpp"
#include "vst3/vst3_plugin.hpp"

namespace daxen::vst3 {
namespace {

using namespace vst3abi;

// Redraws follow the playhead and the meters at this period.
constexpr TimerInterval kTimerPeriodMs = 30;

// Calls body(view) for a host call on one of the view's faces; `failure` for a null pointer
// or when the body throws. Nothing propagates into the host.
template <class Result, class Body>
Result on_view(void* self, Result failure, Body&& body) noexcept {
    try {
        if (self == nullptr) return failure;
        PlugView* owner = static_cast<ViewFace*>(self)->owner;
        if (owner == nullptr) return failure;
        return std::forward<Body>(body)(*owner);
    } catch (...) {
        return failure;
    }
}

tresult view_query(void* self, const TUID iid, void** obj) {
    if (obj != nullptr) *obj = nullptr;
    return on_view(self, kInternalError, [&](PlugView& view) { return view.query(iid, obj); });
}

uint32_t view_add_ref(void* self) {
    return on_view(self, uint32_t{0}, [](PlugView& view) { return view.add_ref(); });
}

uint32_t view_release(void* self) {
    return on_view(self, uint32_t{0}, [](PlugView& view) { return view.release(); });
}

constexpr FUnknownMethods kViewUnknown{view_query, view_add_ref, view_release};

bool is_x11(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowId) == 0;
}

tresult is_platform_type_supported(void*, FIDString type) {
    return is_x11(type) ? kResultTrue : kResultFalse;
}

tresult attached(void* self, void* parent, FIDString type) {
    return on_view(self, kInternalError,
                   [&](PlugView& view) { return view.attached(parent, type); });
}

tresult removed(void* self) {
    return on_view(self, kInternalError, [](PlugView& view) { return view.removed(); });
}

// Keys and the wheel are left to the host.
tresult on_wheel(void*, float) {
    return kResultFalse;
}
tresult on_key(void*, TChar, int16_t, int16_t) {
    return kResultFalse;
}

tresult get_size(void* self, ViewRect* rect) {
    return on_view(self, kInternalError, [rect](PlugView& view) {
        if (rect == nullptr) return kInvalidArgument;
        view.size(*rect);
        return kResultOk;
    });
}

tresult on_size(void* self, ViewRect* rect) {
    return on_view(self, kInternalError, [rect](PlugView& view) {
        return rect == nullptr ? kInvalidArgument : view.on_size(*rect);
    });
}

tresult on_focus(void*, TBool) {
    return kResultOk;
}

tresult set_frame(void* self, IPlugFrame* frame) {
    return on_view(self, kInternalError, [frame](PlugView& view) {
        view.set_frame(frame);
        return kResultOk;
    });
}

tresult can_resize(void*) {
    return kResultTrue;
}

// The nearest offered size that fits in the rectangle, from its top left corner.
tresult check_size_constraint(void* self, ViewRect* rect) {
    return on_view(self, kInternalError, [rect](PlugView&) {
        if (rect == nullptr) return kInvalidArgument;
        const auto width = std::uint32_t(std::max(rect->right - rect->left, 0));
        const auto height = std::uint32_t(std::max(rect->bottom - rect->top, 0));
        std::uint32_t w = 0, h = 0;
        window::size_at(window::fitting_scale(width, height), w, h);
        rect->right = rect->left + int32_t(w);
        rect->bottom = rect->top + int32_t(h);
        return kResultTrue;
    });
}

tresult set_content_scale_factor(void* self, float factor) {
    return on_view(self, kInternalError,
                   [factor](PlugView& view) { return view.set_scale(factor); });
}

void on_fd_is_set(void* self, FileDescriptor) {
    on_view(self, 0, [](PlugView& view) {
        view.on_fd();
        return 0;
    });
}

void on_timer(void* self) {
    on_view(self, 0, [](PlugView& view) {
        view.on_timer();
        return 0;
    });
}

const IPlugViewVtbl kViewVtbl{
    kViewUnknown,
    {is_platform_type_supported, attached, removed, on_wheel, on_key, on_key, get_size, on_size,
     on_focus, set_frame, can_resize, check_size_constraint},
};
const IPlugViewContentScaleSupportVtbl kScaleVtbl{kViewUnknown, {set_content_scale_factor}};
const IEventHandlerVtbl kEventVtbl{kViewUnknown, {on_fd_is_set}};
const ITimerHandlerVtbl kTimerVtbl{kViewUnknown, {on_timer}};

}  // namespace

PlugView::PlugView(Vst3Plugin& plugin)
    : view_face_{&kViewVtbl, this},
      scale_face_{&kScaleVtbl, this},
      event_face_{&kEventVtbl, this},
      timer_face_{&kTimerVtbl, this},
      plugin_(plugin),
      editor_(
          [this] {
              return snapshot_.take(plugin_.params(), plugin_.view_feed(), plugin_.titles());
          },
          *this) {
    plugin_.add_ref();
}

PlugView::~PlugView() {
    stop_watching();
    editor_.close();
    set_frame(nullptr);
    plugin_.release();
}

tresult PlugView::query(const char* iid, void** obj) {
    if (iid == nullptr || obj == nullptr) return kInvalidArgument;
    void* face = nullptr;
    if (same_uid(iid, kFUnknownIid) || same_uid(iid, kIPlugViewIid)) {
        face = &view_face_;
    } else if (same_uid(iid, kIPlugViewContentScaleSupportIid)) {
        face = &scale_face_;
    } else if (same_uid(iid, kIEventHandlerIid)) {
        face = &event_face_;
    } else if (same_uid(iid, kITimerHandlerIid)) {
        face = &timer_face_;
    }
    if (face == nullptr) return kNoInterface;
    add_ref();
    *obj = face;
    return kResultOk;
}

std::uint32_t PlugView::release() {
    const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// The window needs the host's run loop: it has no thread of its own. Without one, or with a
// parent that is not there, the call fails and leaves nothing behind.
tresult PlugView::attached(void* parent, const char* type) {
    if (!is_x11(type)) return kResultFalse;
    if (run_loop_ != nullptr) return kResultFalse;  // attached already
    const auto id = reinterpret_cast<std::uintptr_t>(parent);
    if (id == 0 || id > 0xFFFFFFFFu) return kInvalidArgument;
    if (frame_ == nullptr) return kResultFalse;
    void* loop = nullptr;
    if (frame_->vtbl->unknown.query_interface(frame_, kIRunLoopIid.data(), &loop) != kResultOk ||
        loop == nullptr) {
        return kResultFalse;
    }
    run_loop_ = static_cast<IRunLoop*>(loop);
    if (!editor_.set_parent(std::uint32_t(id))) {
        stop_watching();
        return kResultFalse;
    }
    watching_fd_ =
        run_loop_->vtbl->loop.register_event_handler(
            run_loop_, reinterpret_cast<IEventHandler*>(&event_face_), editor_.fd()) == kResultOk;
    timer_running_ =
        run_loop_->vtbl->loop.register_timer(
            run_loop_, reinterpret_cast<ITimerHandler*>(&timer_face_), kTimerPeriodMs) == kResultOk;
    editor_.show();
    return kResultOk;
}

tresult PlugView::removed() {
    stop_watching();
    editor_.close();
    return kResultOk;
}

void PlugView::stop_watching() {
    if (run_loop_ == nullptr) return;
    if (watching_fd_) {
        run_loop_->vtbl->loop.unregister_event_handler(
            run_loop_, reinterpret_cast<IEventHandler*>(&event_face_));
    }
    if (timer_running_) {
        run_loop_->vtbl->loop.unregister_timer(run_loop_,
                                               reinterpret_cast<ITimerHandler*>(&timer_face_));
    }
    watching_fd_ = timer_running_ = false;
    IRunLoop* loop = std::exchange(run_loop_, nullptr);
    loop->vtbl->unknown.release(loop);
}

void PlugView::size(ViewRect& rect) const {
    std::uint32_t w = 0, h = 0;
    editor_.size(w, h);
    rect = ViewRect{0, 0, int32_t(w), int32_t(h)};
}

// The host gives the size it settled on, normally one checkSizeConstraint offered; any other
// size takes the largest step that fits in it.
tresult PlugView::on_size(const ViewRect& rect) {
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return kInvalidArgument;
    editor_.set_scale(window::fitting_scale(std::uint32_t(width), std::uint32_t(height)));
    return kResultOk;
}

void PlugView::set_frame(IPlugFrame* frame) {
    if (frame == frame_) return;
    if (frame != nullptr) frame->vtbl->unknown.add_ref(frame);
    if (frame_ != nullptr) frame_->vtbl->unknown.release(frame_);
    frame_ = frame;
}

// A new scale changes the size; an attached view asks the host for it.
tresult PlugView::set_scale(float factor) {
    ViewRect before{};
    size(before);
    editor_.set_scale(double(factor));
    ViewRect after{};
    size(after);
    if (run_loop_ != nullptr && frame_ != nullptr && after.right != before.right) {
        frame_->vtbl->frame.resize_view(frame_, view(), &after);
    }
    return kResultOk;
}

void PlugView::on_timer() {
    editor_.on_fd();  // a host that does not watch the descriptor still gets events handled
    editor_.on_timer();
}

void PlugView::begin(std::uint32_t param_id) {
    if (IComponentHandler* handler = plugin_.acquire_handler()) {
        handler->vtbl->handler.begin_edit(handler, param_id);
        handler->vtbl->unknown.release(handler);
    }
}

// The controller takes the value first, so the host reads back what it was told.
void PlugView::change(std::uint32_t param_id, double host_value) {
    const auto index = host::param_index_of(param_id);
    if (!index) return;
    Param& param = plugin_.params().at(*index);
    host::set_from_host(param, host_value);
    if (IComponentHandler* handler = plugin_.acquire_handler()) {
        handler->vtbl->handler.perform_edit(handler, param_id, exact_normalized(param));
        handler->vtbl->unknown.release(handler);
    }
}

void PlugView::end(std::uint32_t param_id) {
    if (IComponentHandler* handler = plugin_.acquire_handler()) {
        handler->vtbl->handler.end_edit(handler, param_id);
        handler->vtbl->unknown.release(handler);
    }
}

}  // namespace daxen::vst3
