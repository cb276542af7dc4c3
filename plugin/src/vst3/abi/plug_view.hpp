// The plug-in's window as the host embeds it: platform type, attach and remove, size, focus.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IPlugFrame;

// A rectangle in pixels; the size is right - left by bottom - top.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(ViewRect) == 16);
static_assert(offsetof(ViewRect, right) == 8);

struct IPlugViewMethods {
    tresult (*is_platform_type_supported)(void* self, FIDString type);
    tresult (*attached)(void* self, void* parent, FIDString type);
    tresult (*removed)(void* self);
    tresult (*on_wheel)(void* self, float distance);
    tresult (*on_key_down)(void* self, TChar key, int16_t key_code, int16_t modifiers);
    tresult (*on_key_up)(void* self, TChar key, int16_t key_code, int16_t modifiers);
    tresult (*get_size)(void* self, ViewRect* size);
    tresult (*on_size)(void* self, ViewRect* new_size);
    tresult (*on_focus)(void* self, TBool state);
    tresult (*set_frame)(void* self, IPlugFrame* frame);
    tresult (*can_resize)(void* self);
    tresult (*check_size_constraint)(void* self, ViewRect* rect);
};
static_assert(sizeof(IPlugViewMethods) == 96);

struct IPlugViewVtbl {
    FUnknownMethods unknown;
    IPlugViewMethods view;
};
static_assert(offsetof(IPlugViewVtbl, view) == 24);
static_assert(offsetof(IPlugViewVtbl, view.get_size) == 72);
static_assert(sizeof(IPlugViewVtbl) == 120);

struct IPlugView {
    const IPlugViewVtbl* vtbl;
};

}  // extern "C"

// The platform type of an X11 window id passed as the parent.
inline constexpr const char* kPlatformTypeX11EmbedWindowId = "X11EmbedWindowID";
// The view name createView is asked for.
inline constexpr const char* kViewTypeEditor = "editor";

inline constexpr Uid kIPlugViewIid = make_uid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

}  // namespace daxen::vst3abi
