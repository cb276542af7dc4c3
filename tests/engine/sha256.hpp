// SHA-256 of a byte range, as lower-case hex, for pinning rendered audio.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace daxen::test {

std::string sha256_hex(std::span<const std::byte> data);

// Digest of a float buffer's bytes as stored in memory (little-endian IEEE-754 here).
std::string sha256_hex(std::span<const float> samples);

}  // namespace daxen::test
