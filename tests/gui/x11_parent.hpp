// A host's top-level X11 window for the window tests: its children, fake pointer input
// through the test extension, and screenshots of what it shows.
#pragma once

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace daxen::testing {

// Plays the host's side over an X connection of its own, apart from the one used by the code under
// test. Requests are queued on that connection, and sync() makes a round trip so that the server
// has handled them before a test goes on. The window sits at the screen's origin, which lets
// click() use window coordinates as screen coordinates. Queries copy what they need out of the
// server's reply and then free it; a failed query gives an empty result.
class X11Parent {
  public:
    X11Parent() {
        display_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(display_);
        xcb_create_window(display_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1200, 700, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(display_, window_);
        // Another connection may use the window id only after the server has created the window,
        // so the constructor waits for that.
        sync();
    }
    ~X11Parent() {
        xcb_destroy_window(display_, window_);
        xcb_disconnect(display_);
    }
    X11Parent(const X11Parent&) = delete;
    X11Parent& operator=(const X11Parent&) = delete;

    xcb_window_t window() const { return window_; }

    // The server answers a connection's requests in order, so this reply arrives after all earlier
    // ones were handled. The focus itself is of no interest. Requests from other connections are
    // not covered.
    void sync() {
        std::free(xcb_get_input_focus_reply(display_, xcb_get_input_focus(display_), nullptr));
    }
    std::vector<xcb_window_t> children() {
        sync();
        std::vector<xcb_window_t> out;
        auto* reply = xcb_query_tree_reply(display_, xcb_query_tree(display_, window_), nullptr);
        if (!reply) return out;
        // The list lies inside the reply, so it is copied before the reply is freed.
        const xcb_window_t* kids = xcb_query_tree_children(reply);
        out.assign(kids, kids + xcb_query_tree_children_length(reply));
        std::free(reply);
        return out;
    }
    // The size of one of its windows, 0 × 0 when it is not there.
    std::pair<int, int> size_of(xcb_window_t window) {
        auto* reply = xcb_get_geometry_reply(display_, xcb_get_geometry(display_, window), nullptr);
        if (!reply) return {0, 0};
        const std::pair<int, int> size{reply->width, reply->height};
        std::free(reply);
        return size;
    }
    // Motion is given in coordinates of the root window. Button events carry no position of their
    // own and take effect where the pointer already is.
    void pointer(uint8_t type, uint8_t button, int x = 0, int y = 0) {
        xcb_test_fake_input(display_, type, button, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, int16_t(x), int16_t(y),
                            0);
        sync();
    }
    void click(int x, int y) {
        // The move has to come first, since the press lands at the pointer's current place.
        pointer(XCB_MOTION_NOTIFY, 0, x, y);
        pointer(XCB_BUTTON_PRESS, 1);
        pointer(XCB_BUTTON_RELEASE, 1);
    }

    // The pixels of a rectangle of the window, as the server holds them (empty on failure).
    std::vector<uint8_t> pixels(int x, int y, int width, int height) {
        sync();
        auto* image = xcb_get_image_reply(
            display_,
            xcb_get_image(display_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, int16_t(x), int16_t(y),
                          uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        if (!image) return {};
        const uint8_t* data = xcb_get_image_data(image);
        std::vector<uint8_t> out(data, data + xcb_get_image_data_length(image));
        std::free(image);
        return out;
    }

    // Saves the top left width × height of the window as <dir>/<name>.png.
    void screenshot(const std::string& dir, const std::string& name, int width, int height) {
        auto* image =
            xcb_get_image_reply(display_,
                                xcb_get_image(display_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0,
                                              uint16_t(width), uint16_t(height), ~0u),
                                nullptr);
        if (!image) return;
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
        // Cairo will read stride × height bytes, for example 2880 × 360 for a picture 720 wide. A
        // shorter reply, as from a screen with fewer bits per pixel, is skipped rather than read
        // past its end.
        if (xcb_get_image_data_length(image) >= stride * height) {
            // The surface uses the reply's memory without copying it, so it must be destroyed
            // before the image is freed.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                xcb_get_image_data(image), CAIRO_FORMAT_RGB24, width, height, stride);
            std::filesystem::create_directories(dir);
            cairo_surface_write_to_png(surface, (dir + "/" + name + ".png").c_str());
            cairo_surface_destroy(surface);
        }
        std::free(image);
    }

  private:
    xcb_connection_t* display_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

}  // namespace daxen::testing
