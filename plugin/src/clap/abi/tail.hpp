// The tail extension: how long output goes on after the input has stopped, in samples, and
// the host's notice that it changed.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

// A tail of kInfiniteTail samples asks the host to keep processing.
struct PluginTail {
    uint32_t (*get)(const Plugin* plugin);
};
static_assert(sizeof(PluginTail) == 8);

// The host side: the plug-in tells the host that its tail changed. Main thread only.
struct HostTail {
    void (*changed)(const Host* host);
};
static_assert(sizeof(HostTail) == 8);

}  // extern "C"

inline constexpr char kExtTail[] = "clap.tail";
inline constexpr uint32_t kInfiniteTail = UINT32_MAX;

}  // namespace daxen::clapabi
