// Linux: the host's event loop, which the plug-in frame answers; it watches descriptors and
// runs timers for the plug-in on the main thread.
#pragma once

#include "vst3/abi/event_handler.hpp"
#include "vst3/abi/timer_handler.hpp"

namespace daxen::vst3abi {

extern "C" {

using TimerInterval = uint64_t;  // milliseconds

struct IRunLoopMethods {
    tresult (*register_event_handler)(void* self, IEventHandler* handler, FileDescriptor fd);
    tresult (*unregister_event_handler)(void* self, IEventHandler* handler);
    tresult (*register_timer)(void* self, ITimerHandler* handler, TimerInterval milliseconds);
    tresult (*unregister_timer)(void* self, ITimerHandler* handler);
};
static_assert(sizeof(IRunLoopMethods) == 32);

struct IRunLoopVtbl {
    FUnknownMethods unknown;
    IRunLoopMethods loop;
};
static_assert(offsetof(IRunLoopVtbl, loop.register_timer) == 40);
static_assert(sizeof(IRunLoopVtbl) == 56);

struct IRunLoop {
    const IRunLoopVtbl* vtbl;
};

}  // extern "C"

inline constexpr Uid kIRunLoopIid = make_uid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

}  // namespace daxen::vst3abi
