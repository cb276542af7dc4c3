// sin of four f32 values at once, equal to math::sin lane for lane: the same double steps
// (sin_core.hpp) in two-lane double vectors, a rounding check per lane, and the scalar kernel
// for the lanes beyond the table's range or that need the exact path.
#pragma once

#include <cstdint>
#include <cstring>

#include "math/kernels.hpp"
#include "math/pairs.hpp"
#include "math/sin_core.hpp"
#include "render/lanes.hpp"

namespace daxen::math {

namespace lanes_detail {

// sin of two positive lanes below 512, before rounding.
inline Pair sin_near_pair(Pair a) {
    using namespace detail;
    // a > 0: nearest() adds one half and truncates.
    const PairInt k = __builtin_convertvector(a * k32ByPi + 0.5, PairInt);
    const Pair kd = __builtin_convertvector(k, Pair);
    const Pair r = reduce_pi_by_32(a, kd);
    const Pair sin_j = {kSinCos[k[0] & 63][0], kSinCos[k[1] & 63][0]};
    const Pair cos_j = {kSinCos[k[0] & 63][1], kSinCos[k[1] & 63][1]};
    return sin_near(r, sin_j, cos_j);
}

}  // namespace lanes_detail

inline Lanes sin_lanes(Lanes v) {
    using namespace detail;
    using namespace lanes_detail;
    LaneMask bits;
    std::memcpy(&bits, &v, sizeof bits);
    const LaneMask abs_bits = bits & 0x7fffffff;
    const LaneMask tiny = abs_bits < static_cast<std::int32_t>(kSinTinyBits);
    const LaneMask regular = ~tiny & (abs_bits < static_cast<std::int32_t>(kSinTableEndBits));
    // Lanes outside the table's range are computed on 1 and replaced below.
    const LaneMask a_bits = (abs_bits & regular) | (0x3f800000 & ~regular);
    Lanes a;
    std::memcpy(&a, &a_bits, sizeof a);
    const Pair y_lo = sin_near_pair(__builtin_convertvector(Pair2f{a[0], a[1]}, Pair));
    const Pair y_hi = sin_near_pair(__builtin_convertvector(Pair2f{a[2], a[3]}, Pair));
    PairMask clear_lo;
    PairMask clear_hi;
    const Pair magnitude_lo = y_lo < 0.0 ? -y_lo : y_lo;
    const Pair magnitude_hi = y_hi < 0.0 ? -y_hi : y_hi;
    const Pair2f lo = round_pair(magnitude_lo, clear_lo);
    const Pair2f hi = round_pair(magnitude_hi, clear_hi);
    const LaneMask done = LaneMask{clear_lo[0], clear_lo[1], clear_hi[0], clear_hi[1]} & regular;
    // The result's sign: the argument's times the sine's.
    const PairInt negative_lo = y_lo < 0.0;
    const PairInt negative_hi = y_hi < 0.0;
    const LaneMask negative_sine = {
        static_cast<std::int32_t>(negative_lo[0]), static_cast<std::int32_t>(negative_lo[1]),
        static_cast<std::int32_t>(negative_hi[0]), static_cast<std::int32_t>(negative_hi[1])};
    const Lanes rounded = {lo[0], lo[1], hi[0], hi[1]};
    LaneMask out_bits;
    std::memcpy(&out_bits, &rounded, sizeof out_bits);
    const LaneMask sign = (bits ^ negative_sine) & static_cast<std::int32_t>(0x80000000u);
    out_bits = ((out_bits | sign) & done) | (bits & tiny);
    Lanes out;
    std::memcpy(&out, &out_bits, sizeof out);
    const LaneMask rest = ~(done | tiny);
    if ((rest[0] | rest[1] | rest[2] | rest[3]) != 0) {
        for (int i = 0; i < 4; ++i) {
            if (rest[i] != 0) out[i] = math::sin(v[i]);
        }
    }
    return out;
}

}  // namespace daxen::math
