// The window inside the host's window on X11: an xcb child window that the host's event loop
// drives through its file descriptor, painted with cairo.
#include "window/x11_window.hpp"

#include <cairo-xcb.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "gui/painter.hpp"

namespace daxen::window {

namespace {

// The drawing and display libraries set up process-wide state when they are loaded (the pixel
// library's code paths, the font configuration, the display library's locks), and some of them
// cannot be unloaded cleanly. Once the plug-in has been loaded they stay for the rest of the
// process, so a host that unloads and reloads the plug-in neither leaks that state each time
// nor runs code of a library that is gone.
struct KeepLibrariesResident {
    KeepLibrariesResident() {
        for (const char* name : {"libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1",
                                 "libfreetype.so.6", "libX11.so.6", "libxcb.so.1"}) {
            dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
};
const KeepLibrariesResident keep_libraries_resident;

xcb_visualtype_t* visual_of(xcb_connection_t* c, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id) return visuals.data;
            }
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<X11Window> X11Window::create(std::uint32_t parent, std::uint32_t width,
                                             std::uint32_t height) {
    std::unique_ptr<X11Window> w(new X11Window);
    w->connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(w->connection_)) return nullptr;  // destructor disconnects
    const xcb_setup_t* setup = xcb_get_setup(w->connection_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) return nullptr;

    // The child takes the parent's visual and depth, whatever the screen's default is.
    xcb_get_window_attributes_reply_t* parent_attributes = xcb_get_window_attributes_reply(
        w->connection_, xcb_get_window_attributes(w->connection_, parent), nullptr);
    if (!parent_attributes) return nullptr;  // no such parent
    const xcb_visualid_t visual_id = parent_attributes->visual;
    std::free(parent_attributes);

    w->window_ = xcb_generate_id(w->connection_);
    const std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
    const std::uint32_t values[] = {
        screen->black_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION |
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const xcb_void_cookie_t made = xcb_create_window_checked(
        w->connection_, XCB_COPY_FROM_PARENT, w->window_, parent, 0, 0, std::uint16_t(width),
        std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask,
        values);
    if (xcb_generic_error_t* error = xcb_request_check(w->connection_, made)) {
        std::free(error);  // the parent went away meanwhile: nothing else happens
        w->window_ = 0;
        return nullptr;
    }
    xcb_visualtype_t* visual = visual_of(w->connection_, visual_id);
    if (!visual) return nullptr;
    w->surface_ =
        cairo_xcb_surface_create(w->connection_, w->window_, visual, int(width), int(height));
    w->width_ = width;
    w->height_ = height;
    xcb_flush(w->connection_);
    return w;
}

X11Window::~X11Window() {
    if (surface_) {
        // cairo keeps state per display connection; it must go with the connection, or a
        // later connection at the same address would find it.
        cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface_));
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
        cairo_device_finish(device);
        cairo_device_destroy(device);
    }
    if (connection_) {
        if (window_) {
            xcb_destroy_window(connection_, window_);
            sync();
        }
        xcb_disconnect(connection_);
    }
}

int X11Window::fd() const {
    return xcb_get_file_descriptor(connection_);
}

bool X11Window::broken() const {
    return xcb_connection_has_error(connection_) != 0;
}

// Waits until the display has carried out every request sent so far, so that a host that
// looks at the window right after show or hide finds it changed.
bool X11Window::sync() {
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), &error));
    const bool ok = error == nullptr && !broken();
    std::free(error);
    return ok;
}

bool X11Window::show() {
    xcb_map_window(connection_, window_);
    return sync();
}

bool X11Window::hide() {
    xcb_unmap_window(connection_, window_);
    return sync();
}

bool X11Window::resize(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t size[] = {width, height};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    cairo_xcb_surface_set_size(surface_, int(width), int(height));
    width_ = width;
    height_ = height;
    return xcb_flush(connection_) > 0;
}

bool X11Window::process_events(PointerSink& sink) {
    bool exposed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        switch (event->response_type & 0x7F) {
            case XCB_EXPOSE:
                exposed = true;
                break;
            case XCB_BUTTON_PRESS: {
                const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
                if (e->detail == 1) sink.pressed(e->event_x, e->event_y);
                break;
            }
            case XCB_BUTTON_RELEASE: {
                const auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
                if (e->detail == 1) sink.released();
                break;
            }
            case XCB_MOTION_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
                sink.moved(e->event_x, e->event_y);
                break;
            }
            default:
                break;
        }
        std::free(event);
    }
    return exposed;
}

void X11Window::paint(const gui::ViewState& view, double scale, const gui::Typeface& typeface) {
    cairo_t* cr = cairo_create(surface_);
    cairo_push_group(cr);  // drawn off screen, then shown at once: no flicker
    gui::paint(cr, view, scale, typeface);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    xcb_flush(connection_);
}

}  // namespace daxen::window
