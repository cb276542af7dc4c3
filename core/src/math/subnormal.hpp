// The one rule against subnormal numbers on the beat path: a subnormal value written to a
// recursive filter's or the reverb's state, or left in a finished stem, becomes +0. Decided
// from the bits, so it is the same on every processor whatever its flush-to-zero modes.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "render/lanes.hpp"

namespace daxen::math {

inline float flush_subnormal(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // |x| - 1 below 0x007fffff exactly for the subnormals (the wrap sends zeros to the top).
    return (bits & 0x7fffffffu) - 1u < 0x007fffffu ? 0.0f : x;
}

inline Lanes flush_subnormal(Lanes x) {
    typedef std::uint32_t Bits __attribute__((vector_size(16)));
    Bits bits;
    std::memcpy(&bits, &x, sizeof bits);
    const Bits subnormal = (bits & 0x7fffffffu) - 1u < 0x007fffffu;
    bits = bits & ~subnormal;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline void flush_subnormals(std::span<float> values) {
    for (float& v : values) v = flush_subnormal(v);
}

}  // namespace daxen::math
