// The life-cycle interface of plug-in objects: initialize with the host context, terminate.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IPluginBaseMethods {
    tresult (*initialize)(void* self, FUnknown* context);
    tresult (*terminate)(void* self);
};
static_assert(sizeof(IPluginBaseMethods) == 16);

struct IPluginBaseVtbl {
    FUnknownMethods unknown;
    IPluginBaseMethods base;
};
static_assert(offsetof(IPluginBaseVtbl, base) == 24);

struct IPluginBase {
    const IPluginBaseVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIPluginBaseIid = make_uid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

}  // namespace daxen::vst3abi
