// UTF-8 and the UTF-16 texts of the VST3 records and parameter strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace daxen::vst3 {

// Writes valid UTF-8 as UTF-16 into a field of `capacity` units: at most capacity - 1 units,
// never half a surrogate pair, then a terminating zero. Nothing for capacity 0. Bytes that are
// not valid UTF-8 become U+FFFD.
void copy_utf16(char16_t* out, std::size_t capacity, std::string_view utf8);

// Reads a zero-terminated UTF-16 text of at most `capacity` units (a host field need not be
// terminated) as UTF-8; nullopt for a null pointer or an unpaired surrogate.
std::optional<std::string> utf8_of(const char16_t* text, std::size_t capacity);

}  // namespace daxen::vst3
