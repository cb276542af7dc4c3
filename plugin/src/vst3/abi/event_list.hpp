// The list of events a host passes with each processing block.
#pragma once

#include "vst3/abi/events.hpp"
#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IEventListMethods {
    int32_t (*get_event_count)(void* self);
    tresult (*get_event)(void* self, int32_t index, Event* event);
    tresult (*add_event)(void* self, Event* event);
};

struct IEventListVtbl {
    FUnknownMethods unknown;
    IEventListMethods list;
};
static_assert(sizeof(IEventListVtbl) == 48);

struct IEventList {
    const IEventListVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIEventListIid = make_uid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

}  // namespace daxen::vst3abi
