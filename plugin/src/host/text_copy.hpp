// Copies a text into a fixed-size field of a host record (every format has such fields).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace daxen::host {

// Copies at most capacity - 1 bytes and terminates with a zero; nothing for capacity 0.
inline void copy_text(char* out, std::size_t capacity, std::string_view text) {
    if (out == nullptr || capacity == 0) return;
    const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace daxen::host
