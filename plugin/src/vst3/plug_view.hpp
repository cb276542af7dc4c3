// The plug-in window as a VST3 view: embedded in the host's X11 window, driven by the host's
// run loop, its parameter edits sent through the component handler.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/controller.hpp"
#include "vst3/abi/plug_frame.hpp"
#include "vst3/abi/plug_view.hpp"
#include "vst3/abi/run_loop.hpp"
#include "window/beat_snapshot.hpp"
#include "window/editor.hpp"

namespace daxen::vst3 {

class Vst3Plugin;
class PlugView;

// What the host holds: the table first, then the view it belongs to.
struct ViewFace {
    const void* vtbl;
    PlugView* owner;
};

// Made by createView with one reference, which the host releases; holds a reference on the
// instance so that the instance outlives it. Every method runs on the host's main thread, the
// run loop's callbacks too; only the reference count is atomic. The run loop holds references
// on the handler faces, which share the view's count, until removed() unregisters them; hosts
// call removed() before their last release.
class PlugView final : private gui::ParameterEditor {
  public:
    explicit PlugView(Vst3Plugin& plugin);
    ~PlugView() override;
    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    // The face createView returns.
    vst3abi::IPlugView* view() { return reinterpret_cast<vst3abi::IPlugView*>(&view_face_); }

    vst3abi::tresult query(const char* iid, void** obj);
    std::uint32_t add_ref() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release();

    vst3abi::tresult attached(void* parent, const char* type);
    vst3abi::tresult removed();
    void size(vst3abi::ViewRect& rect) const;
    vst3abi::tresult on_size(const vst3abi::ViewRect& rect);
    void set_frame(vst3abi::IPlugFrame* frame);
    vst3abi::tresult set_scale(float factor);

    // The run loop's callbacks.
    void on_fd() { editor_.on_fd(); }
    void on_timer();

  private:
    void begin(std::uint32_t param_id) override;
    void change(std::uint32_t param_id, double host_value) override;
    void end(std::uint32_t param_id) override;
    void stop_watching();

    ViewFace view_face_;
    ViewFace scale_face_;
    ViewFace event_face_;
    ViewFace timer_face_;
    std::atomic<std::uint32_t> refs_{1};

    Vst3Plugin& plugin_;             // referenced for the view's lifetime
    window::BeatSnapshot snapshot_;  // before the editor, which takes one when made
    window::Editor editor_;
    vst3abi::IPlugFrame* frame_ = nullptr;   // referenced while set
    vst3abi::IRunLoop* run_loop_ = nullptr;  // referenced while attached
    bool watching_fd_ = false;               // the event handler is registered
    bool timer_running_ = false;             // the timer handler is registered
};

}  // namespace daxen::vst3
