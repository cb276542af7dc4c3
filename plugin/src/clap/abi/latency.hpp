// The latency extension: the delay the plug-in adds, in samples.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

struct PluginLatency {
    uint32_t (*get)(const Plugin* plugin);
};
static_assert(sizeof(PluginLatency) == 8);

}  // extern "C"

inline constexpr char kExtLatency[] = "clap.latency";

}  // namespace daxen::clapabi
