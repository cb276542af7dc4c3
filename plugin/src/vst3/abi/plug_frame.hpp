// The host's side of an embedded view: asked to resize it; on Linux it also answers the run
// loop interface.
#pragma once

#include "vst3/abi/plug_view.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IPlugFrameMethods {
    tresult (*resize_view)(void* self, IPlugView* view, ViewRect* new_size);
};

struct IPlugFrameVtbl {
    FUnknownMethods unknown;
    IPlugFrameMethods frame;
};
static_assert(sizeof(IPlugFrameVtbl) == 32);

struct IPlugFrame {
    const IPlugFrameVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIPlugFrameIid = make_uid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

}  // namespace daxen::vst3abi
