// The one rule against subnormal numbers on the beat path: a subnormal value written to a
// recursive filter's or the reverb's state, or left in a finished stem, becomes +0. Decided
// from the bits, so it gives the same results on every processor whatever its flush-to-zero
// and denormals-are-zero modes.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "render/lanes.hpp"

namespace daxen::math {

// The test is a branch, not a blend: it stays off the dependency chain of a recursive filter,
// and it is taken only on the rare subnormal values (zeros, the silent stretches' state, pass).
// With a = |bits|, a + 0x7f800000 stays below 2^31 (as signed, above 0x7f800000) exactly for
// a in [1, 0x7fffff], the subnormals.
inline float flush_subnormal(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const auto shifted = static_cast<std::int32_t>((bits & 0x7fffffffu) + 0x7f800000u);
    if (__builtin_expect(shifted > 0x7f800000, 0)) return 0.0f;
    return x;
}

inline Lanes flush_subnormal(Lanes x) {
    LaneMask bits;
    std::memcpy(&bits, &x, sizeof bits);
    typedef std::uint32_t Unsigned __attribute__((vector_size(16)));
    Unsigned a;
    std::memcpy(&a, &bits, sizeof a);
    a = (a & 0x7fffffffu) + 0x7f800000u;  // unsigned: wraps where signed would overflow
    LaneMask shifted;
    std::memcpy(&shifted, &a, sizeof shifted);
    const LaneMask subnormal = shifted > 0x7f800000;
#if defined(__SSE__)
    Lanes m;
    std::memcpy(&m, &subnormal, sizeof m);
    const bool any = _mm_movemask_ps(m) != 0;
#else
    const bool any = (subnormal[0] | subnormal[1] | subnormal[2] | subnormal[3]) != 0;
#endif
    if (__builtin_expect(any, 0)) {
        bits = bits & ~subnormal;
        std::memcpy(&x, &bits, sizeof x);
    }
    return x;
}

inline void flush_subnormals(std::span<float> values) {
    for (float& v : values) v = flush_subnormal(v);
}

}  // namespace daxen::math
