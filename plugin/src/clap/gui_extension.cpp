// The window extensions: the gui itself, and the host event loop's descriptor and timer
// callbacks that drive it.
#include <cstring>

#include "clap/abi/gui.hpp"
#include "clap/abi/posix_fd_support.hpp"
#include "clap/abi/timer_support.hpp"
#include "clap/extensions.hpp"
#include "clap/guard.hpp"
#include "clap/window_session.hpp"
#include "window/editor.hpp"

namespace daxen::clap {
namespace {

// Turns the host's window calls into work on the instance's window session. Each callback runs
// through guarded or guarded_void on the main thread, so a foreign record or an exception ends as
// false or as no action. gui_create opens the session, the calls for scale, size, parent and
// visibility act on it through self.window(), and gui_destroy closes it. The pointer may be null
// outside that span, so callbacks that use it test it first. The host's descriptor and timer
// events take the same route into the session.
constexpr Call main_call(const char* name) {
    return {Thread::main, name};
}

// Compares the whole text, case included. A null api counts as a mismatch and must be ruled out
// first, because strcmp may not be given null.
bool is_x11(const char* api) {
    return api != nullptr && std::strcmp(api, clapabi::kWindowApiX11) == 0;
}

bool gui_is_api_supported(const clapabi::Plugin* plugin, const char* api, bool is_floating) {
    return guarded(plugin, main_call("gui.is_api_supported"), false, [&](ClapPlugin& self) {
        // The host must offer both descriptor and timer support, since on_fd and on_timer are how
        // its event loop reaches the window.
        return is_x11(api) && !is_floating && self.services().can_drive_window();
    });
}

bool gui_get_preferred_api(const clapabi::Plugin* plugin, const char** api, bool* is_floating) {
    return guarded(plugin, main_call("gui.get_preferred_api"), false, [&](ClapPlugin&) {
        // Both pointers are tested before either is written, so a refused call leaves the caller's
        // variables as they were.
        if (api == nullptr || is_floating == nullptr) return false;
        *api = clapabi::kWindowApiX11;
        *is_floating = false;
        return true;
    });
}

bool gui_create(const clapabi::Plugin* plugin, const char* api, bool is_floating) {
    return guarded(plugin, main_call("gui.create"), false, [&](ClapPlugin& self) {
        // Repeats the tests of gui_is_api_supported, so creation does not rely on the host having
        // asked that question first.
        if (!is_x11(api) || is_floating || !self.services().can_drive_window()) return false;
        return self.open_window();
    });
}

void gui_destroy(const clapabi::Plugin* plugin) {
    guarded_void(plugin, main_call("gui.destroy"), [](ClapPlugin& self) { self.close_window(); });
}

bool gui_set_scale(const clapabi::Plugin* plugin, double scale) {
    return guarded(plugin, main_call("gui.set_scale"), false, [&](ClapPlugin& self) {
        // The null test must stay on the left: it stops the evaluation before the editor is
        // reached. A scale sent before gui_create is answered with false and is not kept for
        // later.
        return self.window() != nullptr && self.window()->editor().set_scale(scale);
    });
}

bool gui_get_size(const clapabi::Plugin* plugin, uint32_t* width, uint32_t* height) {
    return guarded(plugin, main_call("gui.get_size"), false, [&](ClapPlugin& self) {
        if (self.window() == nullptr || width == nullptr || height == nullptr) return false;
        self.window()->editor().size(*width, *height);
        return true;
    });
}

bool gui_can_resize(const clapabi::Plugin* plugin) {
    // A fixed answer that needs no open window, so the host may ask before gui_create.
    return guarded(plugin, main_call("gui.can_resize"), false, [](ClapPlugin&) { return true; });
}

bool gui_get_resize_hints(const clapabi::Plugin* plugin, clapabi::GuiResizeHints* hints) {
    return guarded(plugin, main_call("gui.get_resize_hints"), false, [&](ClapPlugin&) {
        // The hints allow resizing in both directions but keep the aspect ratio at 2 to 1, so a
        // width of 800 goes with a height of 400.
        if (hints == nullptr) return false;
        *hints = clapabi::GuiResizeHints{true, true, true, 2, 1};
        return true;
    });
}

bool gui_adjust_size(const clapabi::Plugin* plugin, uint32_t* width, uint32_t* height) {
    return guarded(plugin, main_call("gui.adjust_size"), false, [&](ClapPlugin&) {
        if (width == nullptr || height == nullptr) return false;
        // The proposed size is reduced to a scale, and size_at then writes the size belonging to
        // that scale over the same two variables. The scale is worked out before size_at starts,
        // so the overwriting cannot disturb it. No window is needed and none is changed;
        // gui_set_size does the actual resizing.
        window::size_at(window::fitting_scale(*width, *height), *width, *height);
        return true;
    });
}

bool gui_set_size(const clapabi::Plugin* plugin, uint32_t width, uint32_t height) {
    return guarded(plugin, main_call("gui.set_size"), false, [&](ClapPlugin& self) {
        // The size goes to the editor just as the host gave it, without passing through
        // gui_adjust_size, and the editor's answer becomes the result.
        return self.window() != nullptr && self.window()->editor().set_size(width, height);
    });
}

bool gui_set_parent(const clapabi::Plugin* plugin, const clapabi::Window* window) {
    return guarded(plugin, main_call("gui.set_parent"), false, [&](ClapPlugin& self) {
        // CLAP keeps the handles of the different window systems in one union, so x11 may be read
        // only after api has been found to name X11.
        if (self.window() == nullptr || window == nullptr || !is_x11(window->api)) return false;
        return self.window()->set_parent(window->x11);
    });
}

bool gui_set_transient(const clapabi::Plugin* plugin, const clapabi::Window*) {
    // Only embedded windows: there is no floating window to keep above the host's.
    return guarded(plugin, main_call("gui.set_transient"), false,
                   [](ClapPlugin&) { return false; });
}

void gui_suggest_title(const clapabi::Plugin* plugin, const char*) {
    // The title is dropped, as an embedded window has no title bar to show it. The call still goes
    // through the guard, so debug builds check its thread.
    guarded_void(plugin, main_call("gui.suggest_title"), [](ClapPlugin&) {});
}

bool gui_show(const clapabi::Plugin* plugin) {
    return guarded(plugin, main_call("gui.show"), false, [](ClapPlugin& self) {
        return self.window() != nullptr && self.window()->editor().show();
    });
}

bool gui_hide(const clapabi::Plugin* plugin) {
    return guarded(plugin, main_call("gui.hide"), false, [](ClapPlugin& self) {
        return self.window() != nullptr && self.window()->editor().hide();
    });
}

void on_fd(const clapabi::Plugin* plugin, int fd, clapabi::PosixFdFlags) {
    guarded_void(plugin, main_call("posix_fd_support.on_fd"), [fd](ClapPlugin& self) {
        // An event that arrives while no window is open is dropped. The descriptor is passed on so
        // that the session can tell which one is ready.
        if (self.window() != nullptr) self.window()->on_fd(fd);
    });
}

void on_timer(const clapabi::Plugin* plugin, clapabi::Id id) {
    guarded_void(plugin, main_call("timer_support.on_timer"), [id](ClapPlugin& self) {
        if (self.window() != nullptr) self.window()->on_timer(id);
    });
}

// The entries are matched to the record's fields by position alone. Several share a signature,
// such as gui_show and gui_hide or gui_get_size and gui_adjust_size, so swapping two of them would
// still compile and send host calls to the wrong function.
const clapabi::PluginGui kGui{gui_is_api_supported,
                              gui_get_preferred_api,
                              gui_create,
                              gui_destroy,
                              gui_set_scale,
                              gui_get_size,
                              gui_can_resize,
                              gui_get_resize_hints,
                              gui_adjust_size,
                              gui_set_size,
                              gui_set_parent,
                              gui_set_transient,
                              gui_suggest_title,
                              gui_show,
                              gui_hide};
const clapabi::PluginPosixFdSupport kFdSupport{on_fd};
const clapabi::PluginTimerSupport kTimerSupport{on_timer};

}  // namespace

// The record is constant and holds no instance data, so one copy serves all instances; the plugin
// argument of each call selects the instance.
const clapabi::PluginGui* gui_extension() noexcept {
    return &kGui;
}
const clapabi::PluginPosixFdSupport* posix_fd_extension() noexcept {
    return &kFdSupport;
}
const clapabi::PluginTimerSupport* timer_extension() noexcept {
    return &kTimerSupport;
}

}  // namespace daxen::clap
