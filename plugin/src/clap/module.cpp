// The library-wide side of the CLAP entry: start-up, shut-down and the factory lookup.
#include "clap/module.hpp"

#include <atomic>
#include <cstring>
#include <string>

#include "beat_worker.hpp"
#include "clap/abi/entry.hpp"
#include "clap/factory.hpp"
#include "host/identity.hpp"
#include "host/log.hpp"
#include "shared_bank.hpp"

namespace daxen::clap {
namespace {

std::atomic<int> live_instances{0};

}  // namespace

bool module_init(const char* plugin_path) noexcept {
    host::setup_logging();
    try {
        host::log_line(std::string(identity::kVersion) + " loaded from " +
                       (plugin_path != nullptr ? plugin_path : "an unnamed path"));
    } catch (...) {
    }
    return true;
}

void module_deinit() noexcept {
    try {
        if (live_instances.load() == 0) {
            // Nothing may run from this library once the host unloads it, and nothing it
            // allocated should stay behind: stop the worker, then free the bank it read.
            shutdown_worker();
            release_shared_bank();
        }
    } catch (...) {
    }
    // The log is opened again by the next message, should a host log after this.
    host::close_logging();
}

const void* module_factory(const char* factory_id) noexcept {
    if (factory_id == nullptr || std::strcmp(factory_id, clapabi::kPluginFactoryId) != 0) {
        return nullptr;
    }
    return plugin_factory();
}

void instance_created() noexcept {
    live_instances.fetch_add(1);
}
void instance_destroyed() noexcept {
    live_instances.fetch_sub(1);
}

}  // namespace daxen::clap
