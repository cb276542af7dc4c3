// The scale of a view's content, which the host tells the view (1 is 96 dots per inch).
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IPlugViewContentScaleSupportMethods {
    tresult (*set_content_scale_factor)(void* self, float factor);
};

struct IPlugViewContentScaleSupportVtbl {
    FUnknownMethods unknown;
    IPlugViewContentScaleSupportMethods scale;
};
static_assert(sizeof(IPlugViewContentScaleSupportVtbl) == 32);

struct IPlugViewContentScaleSupport {
    const IPlugViewContentScaleSupportVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIPlugViewContentScaleSupportIid =
    make_uid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

}  // namespace daxen::vst3abi
