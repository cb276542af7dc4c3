// Hyperbolic tangent of four values at once. Every lane takes exactly the single-precision steps
// of the C library's tanhf on the supported platform (glibc 2.36: tanh through expm1 with a
// ln 2 argument reduction and a rational correction), so each lane equals std::tanh(float) bit
// for bit. The library's branches become lane selects: every lane computes every candidate and
// keeps its own. The equality is checked over all 2^32 inputs by an opt-in render test.
#pragma once

#include <cstdint>
#include <cstring>

#include "render/lanes.hpp"

namespace daxen {

namespace tanh_detail {

inline LaneMask bits_of(Lanes v) {
    LaneMask m;
    std::memcpy(&m, &v, sizeof m);
    return m;
}

inline Lanes from_bits(LaneMask m) {
    Lanes v;
    std::memcpy(&v, &m, sizeof v);
    return v;
}

typedef std::uint32_t LaneBits __attribute__((vector_size(16)));

inline LaneMask to_mask(LaneBits b) {
    LaneMask m;
    std::memcpy(&m, &b, sizeof m);
    return m;
}

inline Lanes constant(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return broadcast(f);
}

// Lane by lane: `if_on` where the mask is all ones, `if_off` where it is zero.
inline LaneMask select_bits(LaneMask on, LaneMask if_on, LaneMask if_off) {
    return (if_on & on) | (if_off & ~on);
}

// Which arguments a group of lanes holds: all in (-2, 0), all in [2, 44), or either.
enum class Side { kNegative, kPositive, kEither };

// One bit per lane, set where the mask is on.
inline int lane_bits(LaneMask m) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(from_bits(m));
#else
    return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8);
#endif
}

// expm1 of a, for a in [2, 44) or a in (-2, 0) (the arguments tanh needs), lane by lane. A
// group known to lie on one side skips the candidates of the other.
template <Side kSide>
inline Lanes expm1_lanes(Lanes a) {
    const Lanes ln2_hi = constant(0x3f317180u);
    const Lanes ln2_lo = constant(0x3717f7d1u);
    const Lanes inv_ln2 = constant(0x3fb8aa3bu);
    const Lanes q1 = constant(0xbd088889u);
    const Lanes q2 = constant(0x3ad00d01u);
    const Lanes q3 = constant(0xb8a670cdu);
    const Lanes q4 = constant(0x36867e54u);
    const Lanes q5 = constant(0xb457edbbu);

    const LaneMask bits = bits_of(a);
    const LaneMask ha = bits & 0x7fffffff;
    const LaneMask negative = bits < 0;
    // |a| <= ln2 / 2: no reduction (k = 0); below 1.5 ln2: k = +-1; beyond: k = round(a / ln2).
    const LaneMask unreduced = ha <= 0x3eb17218;
    const LaneMask near = ha < 0x3f851592;
    const LaneMask tiny = ha < 0x33000000;

    const Lanes half = kSide == Side::kNegative ? broadcast(-0.5f)
                       : kSide == Side::kPositive
                           ? broadcast(0.5f)
                           : select(negative, broadcast(-0.5f), broadcast(0.5f));
    const LaneMask k_round = __builtin_convertvector(inv_ln2 * a + half, LaneMask);
    const LaneMask k_near = select_bits(negative, LaneMask{} - 1, LaneMask{} + 1);
    // Arguments of 2 and more always take the rounded k (at least 3).
    const LaneMask k = kSide == Side::kPositive
                           ? k_round
                           : select_bits(unreduced, LaneMask{}, select_bits(near, k_near, k_round));
    const Lanes t = __builtin_convertvector(k, Lanes);
    // With k = 0 these give hi = a, lo = 0, x = a and c = 0, the unreduced values.
    const Lanes hi = a - t * ln2_hi;
    const Lanes lo = t * ln2_lo;
    const Lanes x = hi - lo;
    const Lanes c = (hi - x) - lo;

    const Lanes hfx = 0.5f * x;
    const Lanes hxs = x * hfx;
    const Lanes r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const Lanes t3 = 3.0f - r1 * hfx;
    const Lanes e = hxs * ((r1 - t3) / (6.0f - x * t3));

    const Lanes f = (x * (e - c) - c) - hxs;
    // Exponent arithmetic in unsigned lanes: lanes whose k is later discarded may hold any
    // value, and unsigned arithmetic wraps where signed would overflow.
    LaneBits uk;
    std::memcpy(&uk, &k, sizeof uk);
    const Lanes two_k = from_bits(to_mask(0x3f800000u + (uk << 23)));
    const Lanes r_wide = (1.0f - (f - x)) * two_k - 1.0f;  // k <= -2 or k > 56
    if constexpr (kSide == Side::kPositive) {
        const Lanes two_minus_k = from_bits(to_mask((0x7fu - uk) << 23));
        const Lanes r_mid = ((1.0f - two_minus_k) - (f - x)) * two_k;   // 1 < k < 23
        const Lanes r_high = ((x - (f + two_minus_k)) + 1.0f) * two_k;  // 23 <= k <= 56
        return select(k > 56, r_wide, select(k < 23, r_mid, r_high));
    } else if constexpr (kSide == Side::kNegative) {
        const Lanes r_unreduced = x - (x * e - hxs);
        const Lanes r_minus_one = 0.5f * (x - f) - 0.5f;
        Lanes r = select(k == -1, r_minus_one, r_wide);
        r = select(unreduced, r_unreduced, r);
        return select(tiny, a, r);
    } else {
        const Lanes r_unreduced = x - (x * e - hxs);
        const Lanes r_minus_one = 0.5f * (x - f) - 0.5f;
        const Lanes two_minus_k = from_bits(to_mask((0x7fu - uk) << 23));
        const Lanes r_mid = ((1.0f - two_minus_k) - (f - x)) * two_k;
        const Lanes r_high = ((x - (f + two_minus_k)) + 1.0f) * two_k;
        const LaneMask wide = (k <= -2) | (k > 56);
        const LaneMask mid = (k > 1) & (k < 23);
        Lanes r = select(wide, r_wide, select(mid, r_mid, r_high));
        r = select(k == -1, r_minus_one, r);
        r = select(unreduced, r_unreduced, r);
        return select(tiny, a, r);
    }
}

}  // namespace tanh_detail

// std::tanh of each lane, bit for bit.
inline Lanes tanh_lanes(Lanes v) {
    using namespace tanh_detail;
    const LaneMask jx = bits_of(v);
    const LaneMask ix = jx & 0x7fffffff;
    // Below 2^-55 (and for zero): v (1 + v). Silent stretches are all of this kind.
    const LaneMask tiny = ix < 0x24000000;
    const Lanes r_tiny = v * (1.0f + v);
    if (lane_bits(tiny) == 0xf) return r_tiny;

    const Lanes ax = from_bits(ix);
    const LaneMask large = ix >= 0x3f800000;  // |v| >= 1
    Lanes z;
    switch (lane_bits(large)) {
        case 0x0: {
            const Lanes m = expm1_lanes<Side::kNegative>(-2.0f * ax);
            z = -m / (m + 2.0f);
            break;
        }
        case 0xf:
            z = 1.0f - 2.0f / (expm1_lanes<Side::kPositive>(2.0f * ax) + 2.0f);
            break;
        default: {
            const Lanes m = expm1_lanes<Side::kEither>(select(large, 2.0f * ax, -2.0f * ax));
            z = select(large, 1.0f - 2.0f / (m + 2.0f), -m / (m + 2.0f));
            break;
        }
    }
    Lanes r = select(jx < 0, -z, z);
    // Beyond 22 the result is +-1; NaN stays NaN.
    r = select(ix >= 0x41b00000, select(jx < 0, broadcast(-1.0f), broadcast(1.0f)), r);
    r = select(ix > 0x7f800000, v + v, r);
    return select(tiny, r_tiny, r);
}

}  // namespace daxen
