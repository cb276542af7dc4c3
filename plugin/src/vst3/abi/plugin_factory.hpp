// The first plug-in factory interface, its factory information and class information records.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

// Fixes the binary layout of the two records a factory fills in and of the function table a host
// calls through. A host reads the class count, fetches one PClassInfo for each index below it,
// then passes a record's cid to create_instance. The size and offset assertions stop the build if
// a field moves.
struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

// The sizes add up without padding, as nothing here needs more than 4-byte alignment: 16 + 4 + 32
// + 64 = 116.
struct PClassInfo {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

struct IPluginFactoryMethods {
    tresult (*get_factory_info)(void* self, PFactoryInfo* info);
    int32_t (*count_classes)(void* self);
    tresult (*get_class_info)(void* self, int32_t index, PClassInfo* info);
    tresult (*create_instance)(void* self, FIDString cid, FIDString iid, void** obj);
};
static_assert(sizeof(IPluginFactoryMethods) == 32);

// The FUnknown methods must stay first, so that a pointer to this interface also works as a plain
// FUnknown pointer.
struct IPluginFactoryVtbl {
    FUnknownMethods unknown;
    IPluginFactoryMethods factory;
};

struct IPluginFactory {
    const IPluginFactoryVtbl* vtbl;
};

}  // extern "C"

inline constexpr int32_t kFactoryFlagUnicode = 1 << 4;  // class texts may be UTF-16
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;

inline constexpr Uid kIPluginFactoryIid = make_uid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

}  // namespace daxen::vst3abi
