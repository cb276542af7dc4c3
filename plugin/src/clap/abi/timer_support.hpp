// The timer-support extension: the host's event loop calls the plug-in back periodically.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

// Main thread.
struct PluginTimerSupport {
    void (*on_timer)(const Plugin* plugin, Id timer_id);
};
static_assert(sizeof(PluginTimerSupport) == 8);

// Main thread.
struct HostTimerSupport {
    bool (*register_timer)(const Host* host, uint32_t period_ms, Id* timer_id);
    bool (*unregister_timer)(const Host* host, Id timer_id);
};
static_assert(sizeof(HostTimerSupport) == 16);
static_assert(offsetof(HostTimerSupport, unregister_timer) == 8);

}  // extern "C"

inline constexpr char kExtTimerSupport[] = "clap.timer-support";

}  // namespace daxen::clapabi
