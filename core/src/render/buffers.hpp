// Large render buffers. A build's buffers are tens of megabytes each and are written from end to
// end right after allocation. Asking the kernel to map all their pages in one call is cheaper
// than taking one page fault per 4 KiB page during the fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace daxen {

// `size` copies of `value`, in storage whose pages are mapped before it is filled.
inline std::vector<float> filled_buffer(std::size_t size, float value) {
    std::vector<float> v;
    v.reserve(size);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + size * sizeof(float)) & ~(kPage - 1);
    // Whole pages inside the block only. Older kernels refuse the advice; the fill below then
    // maps the pages one fault at a time, as without it.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
    v.assign(size, value);
    return v;
}

}  // namespace daxen
