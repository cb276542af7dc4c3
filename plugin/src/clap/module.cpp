// The library-wide side of the CLAP entry: start-up, shut-down and the factory lookup.
#include "clap/module.hpp"

#include <cstring>

#include "clap/abi/entry.hpp"
#include "clap/factory.hpp"
#include "host/identity.hpp"
#include "host/library_lifetime.hpp"

namespace daxen::clap {

bool module_init(const char* plugin_path) noexcept {
    host::library_started({identity::kVersion, " loaded from ",
                           plugin_path != nullptr ? plugin_path : "an unnamed path"});
    return true;
}

void module_deinit() noexcept {
    host::library_ended();
}

const void* module_factory(const char* factory_id) noexcept {
    if (factory_id == nullptr || std::strcmp(factory_id, clapabi::kPluginFactoryId) != 0) {
        return nullptr;
    }
    return plugin_factory();
}

}  // namespace daxen::clap
