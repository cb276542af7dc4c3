// Linux: what a plug-in registers with the host's run loop to be called periodically.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct ITimerHandlerMethods {
    void (*on_timer)(void* self);
};

struct ITimerHandlerVtbl {
    FUnknownMethods unknown;
    ITimerHandlerMethods handler;
};
static_assert(sizeof(ITimerHandlerVtbl) == 32);

struct ITimerHandler {
    const ITimerHandlerVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kITimerHandlerIid = make_uid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

}  // namespace daxen::vst3abi
