// Large render buffers. A build's buffers are tens of megabytes each and are written from end to
// end right after allocation. Asking the kernel to map all their pages in one call is cheaper
// than taking one page fault per 4 KiB page during the fill; backing the largest with 2 MiB
// pages makes giving them back cheap too, which bounds how long destroying the last instance
// takes (half a gigabyte at 192000 Hz: some 50 ms in 4 KiB pages, a few in 2 MiB pages).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/buffer_store.hpp"
#include "stop_check.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace daxen {

// `size` copies of `value`, in storage taken from `store` when it holds a buffer of the size,
// else in new storage whose pages are mapped before it is filled. The pages are mapped and
// filled a few megabytes at a time, with a question to `stop` before each part.
inline std::vector<float> filled_buffer(std::size_t size, float value, const StopCheck& stop = {},
                                        BufferStore* store = nullptr) {
    constexpr std::size_t kPart = std::size_t{1} << 19;  // values, 2 MiB
    std::vector<float> v;
    if (store != nullptr) v = store->take(size);
    // Storage from the store is mapped already; only new storage is advised.
    const bool fresh = v.capacity() < size;
    v.reserve(size);
#if defined(__linux__) && (defined(MADV_HUGEPAGE) || defined(MADV_POPULATE_WRITE))
    constexpr std::uintptr_t kPage = 4096;
#endif
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Blocks this large are mapped on their own by the C library's allocator, so the advice
    // covers no memory that other allocations share. Where the system offers no 2 MiB pages
    // the advice is refused or ignored and the pages stay small.
    constexpr std::size_t kHugePagesFrom = std::size_t{32} << 20;  // bytes
    if (fresh && size * sizeof(float) >= kHugePagesFrom) {
        const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
        const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t last = (begin + size * sizeof(float)) & ~(kPage - 1);
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    for (std::size_t done = 0; done < size;) {
        stop();
        const std::size_t part = std::min(kPart, size - done);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        const auto begin = reinterpret_cast<std::uintptr_t>(v.data() + done);
        const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t last = (begin + part * sizeof(float)) & ~(kPage - 1);
        // Whole pages inside the part only. Older kernels refuse the advice; the fill below
        // then maps the pages one fault at a time, as without it.
        if (fresh && last > first) {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        }
#endif
        v.insert(v.end(), part, value);
        done += part;
    }
    return v;
}

}  // namespace daxen
