// The window inside the host's window on X11: an xcb child window that the host's event loop
// drives through its file descriptor, painted with cairo.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/typeface.hpp"
#include "gui/view_state.hpp"

struct xcb_connection_t;
struct _cairo_surface;

namespace daxen::window {

// What the window reports from its events.
class PointerSink {
  public:
    virtual ~PointerSink() = default;
    virtual void pressed(double x, double y) = 0;
    virtual void moved(double x, double y) = 0;
    virtual void released() = 0;
};

// Owns its own connection to the display (so no state is shared with the host or other
// plug-ins, and errors are reported on this connection only), the child window and its cairo
// surface. No thread: the host calls process_events() when fd() is readable.
class X11Window {
  public:
    // A child of `parent` of `width` × `height` pixels; null (with nothing left behind) when
    // the display cannot be opened or the parent does not exist.
    static std::unique_ptr<X11Window> create(std::uint32_t parent, std::uint32_t width,
                                             std::uint32_t height);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    int fd() const;
    std::uint32_t id() const { return window_; }
    bool show();
    bool hide();
    bool resize(std::uint32_t width, std::uint32_t height);

    // Reads every pending event; pointer events go to `sink`. True when the window must be
    // painted again (it was exposed). False too when the connection broke.
    bool process_events(PointerSink& sink);
    bool broken() const;

    // Paints the view at `scale` and sends it to the display.
    void paint(const gui::ViewState& view, double scale, const gui::Typeface& typeface);

  private:
    X11Window() = default;
    bool sync();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    _cairo_surface* surface_ = nullptr;
};

}  // namespace daxen::window
