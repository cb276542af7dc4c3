// The library-wide side of the VST3 module: entry, exit and the count of live instances.
#include "vst3/module.hpp"

#include <atomic>
#include <string>

#include "beat_worker.hpp"
#include "host/identity.hpp"
#include "host/log.hpp"
#include "shared_bank.hpp"

namespace daxen::vst3 {
namespace {

std::atomic<int> live_instances{0};
std::atomic<bool> announced{false};

}  // namespace

bool module_entry() noexcept {
    host::setup_logging();
    try {
        if (!announced.exchange(true)) {
            host::log_line(std::string("VST3 module ") + identity::kVersion + " entered");
        }
    } catch (...) {
    }
    return true;
}

bool module_exit() noexcept {
    try {
        if (live_instances.load() == 0) {
            shutdown_worker();
            release_shared_bank();
        }
    } catch (...) {
    }
    // Unloading leaves no descriptor open; a later message opens the log again.
    host::close_logging();
    return true;
}

void instance_created() noexcept {
    live_instances.fetch_add(1);
}
void instance_destroyed() noexcept {
    live_instances.fetch_sub(1);
}

}  // namespace daxen::vst3
