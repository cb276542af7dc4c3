// The third plug-in factory interface: UTF-16 class information and the host context.
#pragma once

#include "vst3/abi/plugin_factory2.hpp"

namespace daxen::vst3abi {

extern "C" {

// As PClassInfo2, with name, vendor, version and SDK version in UTF-16.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    // Each TChar takes 2 bytes, so the name fills 128 bytes instead of 64 and class_flags moves
    // from offset 116 to 180. The two records therefore can't be cast to each other past the
    // category.
    TChar name[64];
    uint32_t class_flags;
    char sub_categories[128];
    TChar vendor[64];
    TChar version[64];
    TChar sdk_version[64];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, class_flags) == 180);
static_assert(offsetof(PClassInfoW, sub_categories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdk_version) == 568);

struct IPluginFactory3Methods {
    tresult (*get_class_info_unicode)(void* self, int32_t index, PClassInfoW* info);
    tresult (*set_host_context)(void* self, FUnknown* context);
};

// Each generation of methods is appended and none is reordered: 24 + 32 + 8 + 16 = 80 bytes. A
// pointer to this interface can thus be handed out for both older factory interfaces, which the
// factory's query relies on.
struct IPluginFactory3Vtbl {
    FUnknownMethods unknown;
    IPluginFactoryMethods factory;
    IPluginFactory2Methods factory2;
    IPluginFactory3Methods factory3;
};
static_assert(offsetof(IPluginFactory3Vtbl, factory3) == 64);
static_assert(sizeof(IPluginFactory3Vtbl) == 80);

struct IPluginFactory3 {
    const IPluginFactory3Vtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIPluginFactory3Iid = make_uid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

}  // namespace daxen::vst3abi
