// Counts what a thread does while it is marked as being inside an audio block: every
// allocation or release, and every blocking lock of a mutex (std::mutex::lock included).
#pragma once

#include <cstdint>

namespace daxen::soak {

// Marks the calling thread as inside (or outside) an audio block.
void enter_block() noexcept;
void leave_block() noexcept;

// The calling thread's totals since it started.
struct Watched {
    std::uint64_t allocations = 0;
    std::uint64_t waits = 0;
};
Watched watched() noexcept;

}  // namespace daxen::soak
