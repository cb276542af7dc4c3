// The hand-over place for one finished beat between the worker and the render loop.
#pragma once

#include <memory>
#include <mutex>

#include "beat.hpp"

namespace daxen {

// The worker locks it (waiting if needed) to store a beat; the render loop only try-locks it
// and exchanges pointers. Shared by the plug-in object and its worker handler; a beat still
// inside is released with the slot.
struct BeatSlot {
    std::mutex mutex;
    std::unique_ptr<Beat> beat;  // guarded by mutex
};

}  // namespace daxen
