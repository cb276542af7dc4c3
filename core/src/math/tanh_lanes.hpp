// tanh of four f32 values at once, equal to math::tanh lane for lane: the same double steps
// (tanh_core.hpp) in two-lane double vectors, the same rounding check per lane, and the
// scalar kernel for the lanes that are special or need the exact path.
#pragma once

#include <cstdint>
#include <cstring>

#include "math/exp_core.hpp"
#include "math/kernels.hpp"
#include "math/rounding.hpp"
#include "math/tanh_core.hpp"
#include "render/lanes.hpp"

namespace daxen::math {

namespace lanes_detail {

typedef double Pair __attribute__((vector_size(16)));
typedef std::int64_t PairInt __attribute__((vector_size(16)));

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
        1.0 +
        u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0)))));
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
                      s * (-17.0 / 315.0 +
                           s * (62.0 / 2835.0 +
                                s * (-1382.0 / 155925.0 + s * (21844.0 / 6081075.0))))));
    const PairInt use_series = a < kTanhSeriesEnd;
    if (use_series[0] && use_series[1]) return series;
    const Pair e = exp_fast_pair(2.0 * a);
    const Pair ratio = (e - 1.0) / (e + 1.0);
    return use_series[0] || use_series[1] ? (use_series ? series : ratio) : ratio;
}

}  // namespace lanes_detail

inline Lanes tanh_lanes(Lanes v) {
    using namespace detail;
    using lanes_detail::Pair;
    std::uint32_t bits[4];
    std::memcpy(bits, &v, sizeof bits);
    const std::uint32_t a0 = bits[0] & 0x7fffffffu, a1 = bits[1] & 0x7fffffffu;
    const std::uint32_t a2 = bits[2] & 0x7fffffffu, a3 = bits[3] & 0x7fffffffu;
    // Silent stretches: every lane is its own tanh.
    if (a0 < kTanhTinyBits && a1 < kTanhTinyBits && a2 < kTanhTinyBits && a3 < kTanhTinyBits)
        return v;
    const std::uint32_t abs_bits[4] = {a0, a1, a2, a3};
    // Lanes outside [2^-13, 10) are computed on 1/2 and replaced by the scalar kernel below.
    double a[4];
    bool regular[4];
    for (int i = 0; i < 4; ++i) {
        regular[i] = abs_bits[i] >= kTanhTinyBits && abs_bits[i] < kTanhOneBits;
        a[i] = regular[i] ? widen(abs_bits[i]) : 0.5;
    }
    const Pair lo = lanes_detail::tanh_fast_pair(Pair{a[0], a[1]});
    const Pair hi = lanes_detail::tanh_fast_pair(Pair{a[2], a[3]});
    const double y[4] = {lo[0], lo[1], hi[0], hi[1]};
    float out[4];
    for (int i = 0; i < 4; ++i) {
        const Rounded r = round_to_f32(y[i], kFastSlack);
        out[i] = regular[i] && r.clear ? from_bits((bits[i] & 0x80000000u) | r.bits)
                                       : math::tanh(v[i]);
    }
    Lanes result;
    std::memcpy(&result, out, sizeof result);
    return result;
}

}  // namespace daxen::math
