// The audio-ports-config extension: named port layouts a host may offer to the user.
#pragma once

#include "clap/abi/base.hpp"
#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

// Describes alternative port layouts as plain C records passed between plug-in and host. The host
// walks the indexes below count, get fills one record per index, and select takes the id from such
// a record, not its index. Selecting changes the port layout, so it is done while the plug-in is
// deactivated.
struct AudioPortsConfig {
    Id id;
    char name[kNameSize];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    // Three padding bytes follow the flag at 268, so this starts at 272 and ends at 276; the
    // pointer after it needs four more to reach 280.
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};
static_assert(sizeof(AudioPortsConfig) == 304);
static_assert(offsetof(AudioPortsConfig, input_port_count) == 260);
static_assert(offsetof(AudioPortsConfig, output_port_count) == 264);
static_assert(offsetof(AudioPortsConfig, has_main_input) == 268);
static_assert(offsetof(AudioPortsConfig, main_input_channel_count) == 272);
static_assert(offsetof(AudioPortsConfig, main_input_port_type) == 280);
static_assert(offsetof(AudioPortsConfig, has_main_output) == 288);
static_assert(offsetof(AudioPortsConfig, main_output_channel_count) == 292);
static_assert(offsetof(AudioPortsConfig, main_output_port_type) == 296);

struct PluginAudioPortsConfig {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get)(const Plugin* plugin, uint32_t index, AudioPortsConfig* config);
    bool (*select)(const Plugin* plugin, Id config_id);
};
static_assert(sizeof(PluginAudioPortsConfig) == 24);
static_assert(offsetof(PluginAudioPortsConfig, select) == 16);

}  // extern "C"

inline constexpr char kExtAudioPortsConfig[] = "clap.audio-ports-config";

}  // namespace daxen::clapabi
