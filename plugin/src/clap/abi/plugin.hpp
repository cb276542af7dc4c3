// The plug-in instance record and the host record it is created with.
#pragma once

#include "clap/abi/base.hpp"
#include "clap/abi/entry.hpp"

namespace daxen::clapabi {

// Fixes the binary layout of the two records through which host and plug-in call each other. A
// Host is handed over when an instance is created, and the host then works with a Plugin, calling
// its function pointers with that same record as the first argument. init comes first and destroy
// last; activate precedes start_processing, and process runs between start_processing and
// stop_processing. Both sides find fields by offset, so their order and types must not change; the
// static_asserts stop a build that moves a checked one.
struct Process;

extern "C" {

// What the host tells the plug-in about itself; the plug-in only needs get_extension.
struct Host {
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const Host* host, const char* extension_id);
    void (*request_restart)(const Host* host);
    void (*request_process)(const Host* host);
    void (*request_callback)(const Host* host);
};
// clap_version takes 16 bytes with its padding and nine 8-byte pointers follow: 16 + 9 * 8 = 88. A
// build with 4-byte pointers fails here.
static_assert(sizeof(Host) == 88);
static_assert(offsetof(Host, host_data) == 16);
static_assert(offsetof(Host, name) == 24);
static_assert(offsetof(Host, get_extension) == 56);
static_assert(offsetof(Host, request_callback) == 80);

// Result of one process call.
using ProcessStatus = int32_t;
inline constexpr ProcessStatus kProcessError = 0;
inline constexpr ProcessStatus kProcessContinue = 1;
inline constexpr ProcessStatus kProcessContinueIfNotQuiet = 2;
inline constexpr ProcessStatus kProcessTail = 3;
inline constexpr ProcessStatus kProcessSleep = 4;

struct Plugin {
    const PluginDescriptor* desc;
    void* plugin_data;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    bool (*activate)(const Plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const Plugin* plugin);
    bool (*start_processing)(const Plugin* plugin);
    void (*stop_processing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    ProcessStatus (*process)(const Plugin* plugin, const Process* process);
    const void* (*get_extension)(const Plugin* plugin, const char* id);
    void (*on_main_thread)(const Plugin* plugin);
};
static_assert(sizeof(Plugin) == 96);
static_assert(offsetof(Plugin, plugin_data) == 8);
static_assert(offsetof(Plugin, init) == 16);
static_assert(offsetof(Plugin, activate) == 32);
static_assert(offsetof(Plugin, process) == 72);
static_assert(offsetof(Plugin, get_extension) == 80);
static_assert(offsetof(Plugin, on_main_thread) == 88);

}  // extern "C"

}  // namespace daxen::clapabi
