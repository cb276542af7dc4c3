// Counts what a thread does while it is marked as being inside an audio block: every
// allocation or release (with the tests' counting allocator), and every blocking lock of a
// mutex. The C library's mutex lock is replaced for this program and forwards to the original.
#include "audio_thread_watch.hpp"

#include <pthread.h>

#include "counting_allocator.hpp"

// The C library's mutex lock under its second, internal name, which this program does not
// replace.
extern "C" int real_mutex_lock(pthread_mutex_t*);
__asm__(".symver real_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace daxen::soak {
namespace {

thread_local std::uint64_t waits = 0;

}  // namespace

void enter_block() noexcept {
    counting = true;
}
void leave_block() noexcept {
    counting = false;
}
Watched watched() noexcept {
    return {static_cast<std::uint64_t>(counted_by_thread), waits};
}

}  // namespace daxen::soak

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (counting) ++daxen::soak::waits;
    return real_mutex_lock(mutex);
}
