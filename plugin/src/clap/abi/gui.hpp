// The gui extension: a window the plug-in embeds in the host's window, and the host's side.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

// A window of the named windowing interface; on X11 the handle is the window id.
struct Window {
    const char* api;
    // The members share the same eight bytes, and api says which one is valid; compare its text
    // before reading any of them.
    union {
        void* cocoa;
        // An integer id rather than a pointer; unsigned long is 8 bytes on x86_64 Linux, so it
        // fills the union.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};
static_assert(sizeof(Window) == 16);
static_assert(offsetof(Window, x11) == 8);

struct GuiResizeHints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // The two numbers form a ratio, 16 and 9 for example, and count only when
    // preserve_aspect_ratio is true.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};
static_assert(sizeof(GuiResizeHints) == 12);
static_assert(offsetof(GuiResizeHints, aspect_ratio_width) == 4);
static_assert(offsetof(GuiResizeHints, aspect_ratio_height) == 8);

// Every call on the main thread.
struct PluginGui {
    bool (*is_api_supported)(const Plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const Plugin* plugin, const char** api, bool* is_floating);
    // Comes before the sizing, parenting and showing calls, and is paired with destroy. A floating
    // window is the plug-in's own, while an embedded one needs set_parent.
    bool (*create)(const Plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const Plugin* plugin);
    bool (*set_scale)(const Plugin* plugin, double scale);
    bool (*get_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const Plugin* plugin);
    bool (*get_resize_hints)(const Plugin* plugin, GuiResizeHints* hints);
    // Width and height are both input and output: the proposed size is replaced by one the plug-in
    // can use, which set_size can then apply.
    bool (*adjust_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const Plugin* plugin, const Window* window);
    bool (*set_transient)(const Plugin* plugin, const Window* window);
    void (*suggest_title)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};
static_assert(sizeof(PluginGui) == 120);
static_assert(offsetof(PluginGui, create) == 16);
// Pins the table order: ten 8-byte pointers come before set_parent, giving 80. Inserting or
// swapping an entry would make hosts call the wrong function.
static_assert(offsetof(PluginGui, set_parent) == 80);
static_assert(offsetof(PluginGui, hide) == 112);

struct HostGui {
    void (*resize_hints_changed)(const Host* host);
    // True means the host accepted the request, not that the window already has the new size.
    bool (*request_resize)(const Host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const Host* host);
    bool (*request_hide)(const Host* host);
    // When was_destroyed is true, the host still answers with PluginGui's destroy.
    void (*closed)(const Host* host, bool was_destroyed);
};
static_assert(sizeof(HostGui) == 40);
static_assert(offsetof(HostGui, closed) == 32);

}  // extern "C"

inline constexpr char kExtGui[] = "clap.gui";
inline constexpr char kWindowApiX11[] = "x11";

}  // namespace daxen::clapabi
