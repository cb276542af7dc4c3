// Linux: what a plug-in registers with the host's run loop to hear that a descriptor is
// readable.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

using FileDescriptor = int;

struct IEventHandlerMethods {
    void (*on_fd_is_set)(void* self, FileDescriptor fd);
};

struct IEventHandlerVtbl {
    FUnknownMethods unknown;
    IEventHandlerMethods handler;
};
static_assert(sizeof(IEventHandlerVtbl) == 32);

struct IEventHandler {
    const IEventHandlerVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIEventHandlerIid = make_uid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

}  // namespace daxen::vst3abi
