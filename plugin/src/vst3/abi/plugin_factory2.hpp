// The second plug-in factory interface and its extended class information record.
#pragma once

#include "vst3/abi/plugin_factory.hpp"

namespace daxen::vst3abi {

extern "C" {

// Extends the first factory interface with one method and a longer class record. The new table
// repeats the older ones in front of its own entry, so code that knows only the first interface
// can use the same object pointer. The record likewise keeps the older fields at their old offsets
// and appends the rest.
struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t class_flags;
    char sub_categories[128];
    char vendor[64];
    char version[64];
    char sdk_version[64];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, class_flags) == 116);
static_assert(offsetof(PClassInfo2, sub_categories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdk_version) == 376);

struct IPluginFactory2Methods {
    tresult (*get_class_info2)(void* self, int32_t index, PClassInfo2* info);
};

struct IPluginFactory2Vtbl {
    FUnknownMethods unknown;
    IPluginFactoryMethods factory;
    IPluginFactory2Methods factory2;
};
// The offset is 24 bytes of FUnknown methods plus 32 bytes for the four factory methods.
static_assert(offsetof(IPluginFactory2Vtbl, factory2) == 56);

struct IPluginFactory2 {
    const IPluginFactory2Vtbl* vtbl;
};

}  // extern "C"

// Class flags of a component.
inline constexpr uint32_t kComponentDistributable = 1u << 0;
inline constexpr uint32_t kComponentSimpleModeSupported = 1u << 1;

inline constexpr Uid kIPluginFactory2Iid = make_uid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

}  // namespace daxen::vst3abi
