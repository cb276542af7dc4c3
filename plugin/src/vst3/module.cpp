// The library-wide side of the VST3 module: entry and exit.
#include "vst3/module.hpp"

#include <atomic>

#include "host/identity.hpp"
#include "host/library_lifetime.hpp"

namespace daxen::vst3 {
namespace {

std::atomic<bool> announced{false};

}  // namespace

bool module_entry() noexcept {
    // Every factory lookup enters too; the module says it is there once.
    if (announced.exchange(true)) {
        host::library_started();
    } else {
        host::library_started({"VST3 module ", identity::kVersion, " entered"});
    }
    return true;
}

bool module_exit() noexcept {
    host::library_ended();
    return true;
}

}  // namespace daxen::vst3
