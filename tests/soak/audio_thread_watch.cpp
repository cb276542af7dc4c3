// Counts what a thread does while it is marked as being inside an audio block: every
// allocation or release, and every blocking lock of a mutex. The C library's allocation and
// mutex-lock functions are replaced for this program and forward to the originals.
#include "audio_thread_watch.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstddef>

// The C library's mutex lock under its second, internal name, which this program does not
// replace.
extern "C" int real_mutex_lock(pthread_mutex_t*);
__asm__(".symver real_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace daxen::soak {
namespace {

thread_local bool in_block = false;
thread_local Watched counts;

}  // namespace

void note_allocation() noexcept {
    if (in_block) ++counts.allocations;
}
void note_wait() noexcept {
    if (in_block) ++counts.waits;
}

void enter_block() noexcept {
    in_block = true;
}
void leave_block() noexcept {
    in_block = false;
}
Watched watched() noexcept {
    return counts;
}

}  // namespace daxen::soak

using daxen::soak::note_allocation;
using daxen::soak::note_wait;

extern "C" {
void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    note_allocation();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    note_allocation();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p) {
    if (p != nullptr) note_allocation();
    __libc_free(p);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    note_wait();
    return real_mutex_lock(mutex);
}
}
