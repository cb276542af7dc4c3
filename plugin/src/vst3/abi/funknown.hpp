// The reference-counted base interface every VST3 object answers, with its query method.
#pragma once

#include "vst3/abi/base.hpp"

namespace daxen::vst3abi {

extern "C" {

// query_interface stores an added reference to the asked-for interface in *obj (or null) and
// returns kResultOk, or kNoInterface. add_ref and release return the new count.
struct FUnknownMethods {
    tresult (*query_interface)(void* self, const TUID iid, void** obj);
    uint32_t (*add_ref)(void* self);
    uint32_t (*release)(void* self);
};
static_assert(sizeof(FUnknownMethods) == 24);

struct FUnknownVtbl {
    FUnknownMethods unknown;
};

struct FUnknown {
    const FUnknownVtbl* vtbl;
};
static_assert(sizeof(FUnknown) == 8);

}  // extern "C"

inline constexpr Uid kFUnknownIid = make_uid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

}  // namespace daxen::vst3abi
