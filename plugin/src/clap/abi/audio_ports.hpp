// The audio-ports extension: the plug-in's audio inputs and outputs.
#pragma once

#include "clap/abi/base.hpp"
#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

struct AudioPortInfo {
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;  // "mono", "stereo", or null for other layouts
    Id in_place_pair;       // kInvalidId when the port cannot share a buffer
};
static_assert(sizeof(AudioPortInfo) == 288);
static_assert(offsetof(AudioPortInfo, name) == 4);
static_assert(offsetof(AudioPortInfo, flags) == 260);
static_assert(offsetof(AudioPortInfo, channel_count) == 264);
static_assert(offsetof(AudioPortInfo, port_type) == 272);
static_assert(offsetof(AudioPortInfo, in_place_pair) == 280);

struct PluginAudioPorts {
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, AudioPortInfo* info);
};
static_assert(sizeof(PluginAudioPorts) == 16);
static_assert(offsetof(PluginAudioPorts, get) == 8);

}  // extern "C"

inline constexpr char kExtAudioPorts[] = "clap.audio-ports";
inline constexpr char kPortMono[] = "mono";
inline constexpr char kPortStereo[] = "stereo";

inline constexpr uint32_t kAudioPortIsMain = 1u << 0;

}  // namespace daxen::clapabi
