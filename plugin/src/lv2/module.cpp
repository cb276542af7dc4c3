// The library-wide side of the LV2 plug-in: the live instances, and clean-up on unload.
#include "lv2/module.hpp"

#include <atomic>

#include "shared_bank.hpp"

namespace daxen::lv2 {
namespace {

std::atomic<int> live_instances{0};

// LV2 has no call for the end of a library's use, so this runs when the host unloads it. The
// worker thread has already stopped with the last instance.
__attribute__((destructor)) void library_unloaded() {
    try {
        if (live_instances.load() == 0) release_shared_bank();
    } catch (...) {
    }
}

}  // namespace

void instance_created() noexcept {
    live_instances.fetch_add(1);
}
void instance_destroyed() noexcept {
    live_instances.fetch_sub(1);
}

}  // namespace daxen::lv2
