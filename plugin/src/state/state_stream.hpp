// The length-prefixed byte stream that carries the state document through host streams.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace daxen::state {

// The stream is an 8-byte little-endian length N followed by the N bytes of the document.
// Lengths above this limit are refused before anything is allocated.
inline constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t{1} << 20;

// Host stream operations: return the bytes moved, 0 or less on end of stream or error.
using ReadBytes = std::function<std::int64_t(void* buffer, std::uint64_t size)>;
using WriteBytes = std::function<std::int64_t(const void* buffer, std::uint64_t size)>;

// Writes length and document, retrying partial writes; false when a write moves 0 bytes or
// fewer (or claims more than it was given).
bool write_state_stream(std::string_view document, const WriteBytes& write);

// Reads exactly 8 bytes of length and then exactly that many document bytes, retrying
// partial reads; nullopt on a short or failed read or a length above kMaxDocumentBytes.
std::optional<std::string> read_state_stream(const ReadBytes& read);

}  // namespace daxen::state
