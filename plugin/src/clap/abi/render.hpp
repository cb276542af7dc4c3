// The render extension: whether the host renders in real time or offline.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

using RenderMode = int32_t;

// Both calls on the main thread.
struct PluginRender {
    bool (*has_hard_realtime_requirement)(const Plugin* plugin);
    bool (*set)(const Plugin* plugin, RenderMode mode);
};
static_assert(sizeof(PluginRender) == 16);
static_assert(offsetof(PluginRender, set) == 8);

}  // extern "C"

inline constexpr char kExtRender[] = "clap.render";
inline constexpr RenderMode kRenderRealtime = 0;
inline constexpr RenderMode kRenderOffline = 1;

}  // namespace daxen::clapabi
