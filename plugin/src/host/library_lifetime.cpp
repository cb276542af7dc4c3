// The library-wide start and end every format shares: the log, the count of live instances,
// and the worker and the bank, which go once the library is no longer used.
#include "host/library_lifetime.hpp"

#include <atomic>
#include <string>

#include "beat_worker.hpp"
#include "host/log.hpp"
#include "shared_bank.hpp"

namespace daxen::host {
namespace {

std::atomic<int> live_instances{0};

}  // namespace

void library_started(std::initializer_list<std::string_view> line) noexcept {
    setup_logging();
    if (line.size() == 0) return;
    try {
        std::string text;
        for (const std::string_view part : line) text += part;
        log_line(text);
    } catch (...) {
    }
}

void library_ended() noexcept {
    try {
        if (live_instances.load() == 0) {
            // Nothing may run from this library once the host unloads it, and nothing it
            // allocated should stay behind: stop the worker, then free the bank it read.
            shutdown_worker();
            release_shared_bank();
        }
    } catch (...) {
    }
    close_logging();
}

void instance_created() noexcept {
    live_instances.fetch_add(1);
}

void instance_destroyed() noexcept {
    live_instances.fetch_sub(1);
}

}  // namespace daxen::host
