// The state extension: saving to and loading from host streams.
#pragma once

#include "clap/abi/plugin.hpp"
#include "clap/abi/stream.hpp"

namespace daxen::clapabi {

extern "C" {

struct PluginState {
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};
static_assert(sizeof(PluginState) == 16);
static_assert(offsetof(PluginState, load) == 8);

}  // extern "C"

inline constexpr char kExtState[] = "clap.state";

}  // namespace daxen::clapabi
