// Counts, beside every allocation and release, every blocking lock a thread takes while it
// asks for counting. Replaces the pthread lock functions: include it (instead of
// counting_allocator.hpp) in exactly one file of a test binary.
#pragma once

#include <pthread.h>

#include <atomic>

#include "counting_allocator.hpp"

// The C library's own entry points, under the names it exports for this purpose; the
// replacements below forward to them.
extern "C" {
int daxen_libc_mutex_lock(pthread_mutex_t*);
int daxen_libc_rwlock_rdlock(pthread_rwlock_t*);
int daxen_libc_rwlock_wrlock(pthread_rwlock_t*);
}
__asm__(".symver daxen_libc_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver daxen_libc_rwlock_rdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver daxen_libc_rwlock_wrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

namespace {
// Locks that may wait, taken by counting threads. A try-lock never waits and is not counted;
// a condition variable's wait needs its mutex locked first, so it shows here too.
std::atomic<long> locks_counted{0};             // by every thread
thread_local long locks_counted_by_thread = 0;  // by the calling thread
void note_lock() {
    if (!counting) return;
    locks_counted.fetch_add(1, std::memory_order_relaxed);
    ++locks_counted_by_thread;
}
}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    note_lock();
    return daxen_libc_mutex_lock(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    note_lock();
    return daxen_libc_rwlock_rdlock(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    note_lock();
    return daxen_libc_rwlock_wrlock(lock);
}
}
