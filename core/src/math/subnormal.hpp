// The one rule against subnormal numbers on the beat path: a value of magnitude below the
// smallest normal f32 (2^-126: the subnormals, and -0) that is written to a recursive filter's
// or the reverb's state, or left in a finished stem, becomes +0. A denormals-are-zero mode
// compares a subnormal as zero, which is below 2^-126 too, so the rule gives the same bits
// on every processor whatever its flush-to-zero modes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "render/lanes.hpp"

namespace daxen::math {

inline constexpr float kSmallestNormal = 0x1p-126f;

inline float flush_subnormal(float x) {
    return std::fabs(x) < kSmallestNormal ? 0.0f : x;
}

// The lanes' test is a branch, not a blend, so that it stays off the chain of a recursive
// filter: values below 2^-126 come in long silent stretches, where the branch is predicted.
inline Lanes flush_subnormal(Lanes x) {
    const LaneMask tiny = (x < kSmallestNormal) & (x > -kSmallestNormal);
    if (__builtin_expect((tiny[0] | tiny[1] | tiny[2] | tiny[3]) != 0, 0)) {
        LaneMask bits;
        std::memcpy(&bits, &x, sizeof bits);
        bits = bits & ~tiny;
        std::memcpy(&x, &bits, sizeof x);
    }
    return x;
}

inline void flush_subnormals(std::span<float> values) {
    for (float& v : values) v = flush_subnormal(v);
}

}  // namespace daxen::math
