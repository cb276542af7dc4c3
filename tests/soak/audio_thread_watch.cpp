// Counts what a thread does while it is marked as being inside an audio block: every
// allocation or release and every blocking lock, with the tests' counting replacements.
#include "audio_thread_watch.hpp"

#include "counting_locks.hpp"

namespace daxen::soak {

void enter_block() noexcept {
    counting = true;
}
void leave_block() noexcept {
    counting = false;
}
Watched watched() noexcept {
    return {static_cast<std::uint64_t>(counted_by_thread),
            static_cast<std::uint64_t>(locks_counted_by_thread)};
}

}  // namespace daxen::soak
