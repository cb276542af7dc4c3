// The tail extension: how long output goes on after the input has stopped, in samples.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

// A tail of kInfiniteTail samples asks the host to keep processing.
struct PluginTail {
    uint32_t (*get)(const Plugin* plugin);
};
static_assert(sizeof(PluginTail) == 8);

}  // extern "C"

inline constexpr char kExtTail[] = "clap.tail";
inline constexpr uint32_t kInfiniteTail = UINT32_MAX;

}  // namespace daxen::clapabi
