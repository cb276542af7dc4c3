// The exported entry record and the plug-in factory with its descriptor.
#pragma once

#include "clap/abi/base.hpp"

namespace daxen::clapabi {

struct Host;
struct Plugin;

extern "C" {

// Static description of one plug-in kind; all texts are zero-terminated UTF-8.
struct PluginDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // null-terminated list
};
static_assert(sizeof(PluginDescriptor) == 88);
static_assert(offsetof(PluginDescriptor, id) == 16);
static_assert(offsetof(PluginDescriptor, support_url) == 56);
static_assert(offsetof(PluginDescriptor, features) == 80);

struct PluginFactory {
    uint32_t (*get_plugin_count)(const PluginFactory* factory);
    const PluginDescriptor* (*get_plugin_descriptor)(const PluginFactory* factory, uint32_t index);
    const Plugin* (*create_plugin)(const PluginFactory* factory, const Host* host,
                                   const char* plugin_id);
};
static_assert(sizeof(PluginFactory) == 24);
static_assert(offsetof(PluginFactory, create_plugin) == 16);

// The record a host looks up by the symbol name "clap_entry".
struct PluginEntry {
    Version clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};
static_assert(sizeof(PluginEntry) == 40);
static_assert(offsetof(PluginEntry, init) == 16);
static_assert(offsetof(PluginEntry, deinit) == 24);
static_assert(offsetof(PluginEntry, get_factory) == 32);

}  // extern "C"

inline constexpr char kPluginFactoryId[] = "clap.plugin-factory";

}  // namespace daxen::clapabi
