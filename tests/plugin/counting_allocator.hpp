// Counts every allocation and release a thread makes while it asks for counting. Replaces the
// global allocation functions: include it in exactly one file of a test binary.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

// Every allocation and release made by a thread while its flag is set is counted. The global
// allocation functions are replaced for the whole test binary and forward to the C library.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
thread_local bool counting = false;
std::atomic<long> counted{0};             // by every thread
thread_local long counted_by_thread = 0;  // by the calling thread

struct CountingScope {
    CountingScope() { counting = true; }
    ~CountingScope() { counting = false; }
};
void note() {
    if (!counting) return;
    counted.fetch_add(1, std::memory_order_relaxed);
    ++counted_by_thread;
}
void* checked(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    note();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    note();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    note();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p) {
    if (p != nullptr) note();
    __libc_free(p);
}
}

void* operator new(std::size_t size) {
    note();
    return checked(__libc_malloc(size));
}
void* operator new[](std::size_t size) {
    note();
    return checked(__libc_malloc(size));
}
void* operator new(std::size_t size, std::align_val_t a) {
    note();
    return checked(__libc_memalign(static_cast<std::size_t>(a), size));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    note();
    return checked(__libc_memalign(static_cast<std::size_t>(a), size));
}
void operator delete(void* p) noexcept {
    if (p != nullptr) note();
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    if (p != nullptr) note();
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete[](p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    operator delete[](p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    operator delete[](p);
}
