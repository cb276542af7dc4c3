// Encoder of the packed sample stream, the inverse of `unpack`.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace daxen {

// Packs integer samples (unpack returns each as x * 2^-15). Any 32-bit values are accepted:
// each block of 256 takes the Rice parameter with the fewest bits, escaping codes that would
// need 24 or more unary ones; a block whose large residuals cannot be escaped simply gets a
// parameter wide enough for them. Throws std::length_error past 2^32 - 1 samples.
std::vector<std::uint8_t> encode_packed(std::span<const std::int32_t> samples);

// The zig-zag mapped residuals of the second-order predictor, one per sample.
std::vector<std::uint32_t> predictor_residuals(std::span<const std::int32_t> samples);

// Bits that one block of residuals costs with Rice parameter k, its 5-bit header included;
// 0 when some residual cannot be coded with this k (too large for both a code and an escape).
std::uint64_t block_cost(std::span<const std::uint32_t> residuals, unsigned k);

}  // namespace daxen
