// What this process holds that a plug-in library could leave behind: threads, open file
// descriptors and heap bytes in use.
#pragma once

#include <cstddef>
#include <string>

namespace daxen::testing {

struct Census {
    std::size_t threads = 0;
    std::size_t descriptors = 0;
    std::size_t heap_bytes = 0;  // 0 where the allocator does not say (the sanitizers')
};

Census take_census();

// Threads of this process with this name.
std::size_t threads_named(const std::string& name);

// Waits up to two seconds for the thread count to fall to `threads` (a joined thread can stay
// listed for a moment); the count last seen.
std::size_t settle_threads(std::size_t threads);

}  // namespace daxen::testing
