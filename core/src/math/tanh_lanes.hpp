// tanh of four f32 values at once, equal to math::tanh lane for lane: the same double steps
// (tanh_core.hpp) in two-lane double vectors, the same rounding check per lane, and the
// scalar kernel for the lanes that are special or need the exact path.
#pragma once

#include <cstdint>
#include <cstring>

#include "math/exp_core.hpp"
#include "math/kernels.hpp"
#include "math/pairs.hpp"
#include "math/rounding.hpp"
#include "math/tanh_core.hpp"
#include "render/lanes.hpp"

namespace daxen::math {

namespace lanes_detail {

// exp_fast(double) of both lanes.
inline Pair exp_fast_pair(Pair x) {
    using namespace detail;
    const Pair t = x * k64ByLn2;
    const Pair half = t < 0.0 ? Pair{-0.5, -0.5} : Pair{0.5, 0.5};
    // Truncating conversions, as in detail::nearest.
    const PairInt k = __builtin_convertvector(t + half, PairInt);
    const Pair kd = __builtin_convertvector(k, Pair);
    const Pair u = (x - kd * kLn2By64[0]) - kd * kLn2By64[1];
    const Pair p =
        1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0)))));
    const Pair table = {kExp2Table[k[0] & 63].hi, kExp2Table[k[1] & 63].hi};
    const PairInt scale_bits = ((k >> 6) + 1023) << 52;
    Pair scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return table * p * scale;
}

// tanh_fast of both lanes, each a in [2^-13, 10).
inline Pair tanh_fast_pair(Pair a) {
    using namespace detail;
    const Pair s = a * a;
    const Pair series =
        a + a * s *
                (-1.0 / 3.0 +
                 s * (2.0 / 15.0 +
                      s * (-17.0 / 315.0 + s * (62.0 / 2835.0 + s * (-1382.0 / 155925.0 +
                                                                     s * (21844.0 / 6081075.0))))));
    const PairInt use_series = a < kTanhSeriesEnd;
    if (use_series[0] && use_series[1]) return series;
    const Pair e = exp_fast_pair(2.0 * a);
    const Pair ratio = (e - 1.0) / (e + 1.0);
    return use_series[0] || use_series[1] ? (use_series ? series : ratio) : ratio;
}

// Lanes the double steps cover: tanh_fast's range [2^-13, 10).
inline LaneMask tanh_regular(LaneMask abs_bits) {
    return (abs_bits >= static_cast<std::int32_t>(detail::kTanhTinyBits)) &
           (abs_bits < static_cast<std::int32_t>(detail::kTanhOneBits));
}

}  // namespace lanes_detail

inline Lanes tanh_lanes(Lanes v) {
    using namespace detail;
    using namespace lanes_detail;
    LaneMask bits;
    std::memcpy(&bits, &v, sizeof bits);
    const LaneMask abs_bits = bits & 0x7fffffff;
    const LaneMask tiny = abs_bits < static_cast<std::int32_t>(kTanhTinyBits);
    // Silent stretches: every lane is its own tanh.
    if ((tiny[0] & tiny[1] & tiny[2] & tiny[3]) != 0) return v;
    const LaneMask regular = tanh_regular(abs_bits);
    // Lanes outside the range are computed on 1/2 and replaced below.
    Lanes a;
    const LaneMask a_bits = (abs_bits & regular) | (0x3f000000 & ~regular);
    std::memcpy(&a, &a_bits, sizeof a);
    PairMask clear_lo;
    PairMask clear_hi;
    const Pair2f lo =
        round_pair(tanh_fast_pair(__builtin_convertvector(Pair2f{a[0], a[1]}, Pair)), clear_lo);
    const Pair2f hi =
        round_pair(tanh_fast_pair(__builtin_convertvector(Pair2f{a[2], a[3]}, Pair)), clear_hi);
    const LaneMask done = LaneMask{clear_lo[0], clear_lo[1], clear_hi[0], clear_hi[1]} & regular;
    const Lanes magnitude = {lo[0], lo[1], hi[0], hi[1]};
    LaneMask out_bits;
    std::memcpy(&out_bits, &magnitude, sizeof out_bits);
    out_bits = (out_bits | (bits & static_cast<std::int32_t>(0x80000000u))) & done;
    out_bits = out_bits | (bits & tiny);
    Lanes out;
    std::memcpy(&out, &out_bits, sizeof out);
    // The rest (special lanes, and the rare close cases) through the scalar kernel.
    const LaneMask rest = ~(done | tiny);
    if ((rest[0] | rest[1] | rest[2] | rest[3]) != 0) {
        for (int i = 0; i < 4; ++i) {
            if (rest[i] != 0) out[i] = math::tanh(v[i]);
        }
    }
    return out;
}

}  // namespace daxen::math
