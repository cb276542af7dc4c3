// Decoder of the packed sample stream: Rice-coded residuals of a fixed second-order predictor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace daxen {

// Layout of the packed stream, shared by the decoder and the packer.
namespace packed_format {
inline constexpr std::size_t header_bytes = 4;     // sample count N, little-endian u32
inline constexpr std::size_t block_samples = 256;  // one Rice parameter per block
inline constexpr unsigned k_bits = 5;              // width of a block's Rice parameter
inline constexpr unsigned escape_ones = 24;        // this many 1 bits in a row start an escape
inline constexpr unsigned escape_bits = 20;        // width of the value after an escape
inline constexpr float sample_scale = 1.0f / 32768.0f;
}  // namespace packed_format

// Decodes the whole stream into exactly N samples scaled by 2^-15. Bits past the end of
// `packed` read as zeros, so a truncated or corrupt stream still gives N samples; only a
// string too short for its 4-byte header throws std::runtime_error.
std::vector<float> unpack(std::span<const std::uint8_t> packed);

}  // namespace daxen
