// The hand-over place for one finished beat between the worker and the render loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "beat.hpp"

namespace daxen {

// The worker locks it (waiting if needed) to store a beat; the real-time render loop only
// try-locks it and exchanges pointers. Shared by the plug-in object and its worker handler; a
// beat still inside is released with the slot.
struct BeatSlot {
    std::mutex mutex;
    std::unique_ptr<Beat> beat;  // guarded by mutex
    // Requests of this instance that the worker is done with, whatever came of them (built,
    // failed or skipped); guarded by mutex. An offline render loop waits on `changed` until
    // the beat it asked for is here or the worker is done with all it posted.
    std::uint64_t finished = 0;
    std::condition_variable changed;  // notified after `beat` or `finished` changed
};

}  // namespace daxen
