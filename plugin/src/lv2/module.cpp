// The library-wide side of the LV2 plug-in: the end of the library's use, at its unloading.
#include "host/library_lifetime.hpp"

namespace daxen::lv2 {
namespace {

// LV2 has no call for the end of a library's use, so it ends when the host unloads the
// library. Runs before the library's static objects are destroyed. The worker thread has
// already stopped with the last instance.
__attribute__((destructor)) void library_unloaded() {
    host::library_ended();
}

}  // namespace
}  // namespace daxen::lv2
