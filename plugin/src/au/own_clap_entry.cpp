// Finds the CLAP entry inside the executable that contains the adapter, and its plug-in.
#include "au/own_clap_entry.hpp"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace daxen::au {

namespace {

struct Located {
    const clapabi::PluginEntry* entry = nullptr;
    std::string path;
    std::string error;
};

Located locate() {
    Located found;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&locate), &info) == 0 || !info.dli_fname) {
        found.error = "cannot tell which file holds the adapter";
        return found;
    }
    found.path = info.dli_fname;
    // Already loaded (it is this very file): the handle only names it, and is never closed, as
    // the entry lives for the rest of the process.
    void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!self) {
        found.error = "cannot open " + found.path;
        return found;
    }
    const auto* entry = static_cast<const clapabi::PluginEntry*>(dlsym(self, "clap_entry"));
    if (!entry) {
        found.error = "no clap_entry in " + found.path;
        return found;
    }
    if (!entry->init || !entry->init(found.path.c_str())) {
        found.error = "clap_entry init failed";
        return found;
    }
    found.entry = entry;
    return found;
}

}  // namespace

const clapabi::PluginEntry* own_clap_entry(std::string& path, std::string& error) {
    static std::once_flag once;
    static Located located;
    std::call_once(once, [] { located = locate(); });
    path = located.path;
    error = located.error;
    return located.entry;
}

const clapabi::PluginDescriptor* choose_descriptor(const clapabi::PluginFactory& factory,
                                                   const std::string& clap_id, uint32_t index) {
    std::vector<const clapabi::PluginDescriptor*> usable;
    const uint32_t count = factory.get_plugin_count(&factory);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* d = factory.get_plugin_descriptor(&factory, i);
        if (d && d->clap_version.major != 0 && d->id) usable.push_back(d);
    }
    if (!clap_id.empty()) {
        for (const auto* d : usable) {
            if (clap_id == d->id) return d;
        }
        return nullptr;
    }
    return index < usable.size() ? usable[index] : nullptr;
}

}  // namespace daxen::au
