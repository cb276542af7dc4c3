// The parameter extension: listing, values, value texts and flushing; and the host's side of it.
#pragma once

#include "clap/abi/base.hpp"
#include "clap/abi/events.hpp"
#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

struct ParamInfo {
    Id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};
static_assert(sizeof(ParamInfo) == 1320);
static_assert(offsetof(ParamInfo, flags) == 4);
static_assert(offsetof(ParamInfo, cookie) == 8);
static_assert(offsetof(ParamInfo, name) == 16);
static_assert(offsetof(ParamInfo, module) == 272);
static_assert(offsetof(ParamInfo, min_value) == 1296);
static_assert(offsetof(ParamInfo, max_value) == 1304);
static_assert(offsetof(ParamInfo, default_value) == 1312);

struct PluginParams {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get_info)(const Plugin* plugin, uint32_t param_index, ParamInfo* param_info);
    bool (*get_value)(const Plugin* plugin, Id param_id, double* out_value);
    bool (*value_to_text)(const Plugin* plugin, Id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const Plugin* plugin, Id param_id, const char* param_value_text,
                          double* out_value);
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};
static_assert(sizeof(PluginParams) == 48);
static_assert(offsetof(PluginParams, get_value) == 16);
static_assert(offsetof(PluginParams, flush) == 40);

// The host side: what the plug-in asks the host to re-read or clear, and a flush request.
// rescan and clear on the main thread; request_flush from any thread but the audio thread.
struct HostParams {
    void (*rescan)(const Host* host, uint32_t rescan_flags);
    void (*clear)(const Host* host, Id param_id, uint32_t clear_flags);
    void (*request_flush)(const Host* host);
};
static_assert(sizeof(HostParams) == 24);
static_assert(offsetof(HostParams, clear) == 8);
static_assert(offsetof(HostParams, request_flush) == 16);

}  // extern "C"

inline constexpr char kExtParams[] = "clap.params";

// Parameter flags.
inline constexpr uint32_t kParamIsStepped = 1u << 0;
inline constexpr uint32_t kParamIsPeriodic = 1u << 1;
inline constexpr uint32_t kParamIsHidden = 1u << 2;
inline constexpr uint32_t kParamIsReadonly = 1u << 3;
inline constexpr uint32_t kParamIsBypass = 1u << 4;
inline constexpr uint32_t kParamIsAutomatable = 1u << 5;
inline constexpr uint32_t kParamIsModulatable = 1u << 10;
inline constexpr uint32_t kParamIsModulatablePerNoteId = 1u << 11;
inline constexpr uint32_t kParamIsEnum = 1u << 16;

// Rescan flags: the values changed (as after loading a preset); the texts; the infos; all.
inline constexpr uint32_t kParamRescanValues = 1u << 0;
inline constexpr uint32_t kParamRescanText = 1u << 1;
inline constexpr uint32_t kParamRescanInfo = 1u << 2;
inline constexpr uint32_t kParamRescanAll = 1u << 3;

}  // namespace daxen::clapabi
