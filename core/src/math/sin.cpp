// sin in f32, correctly rounded. The argument is reduced exactly in integer arithmetic (its
// product with 192 bits of 1 / 2pi, chosen from the argument's exponent) for the exact path
// and for large arguments; below 512 a three-part pi / 32 and a table of sines and cosines
// serve the double evaluation, whose rounding is checked.
#include <bit>
#include <cstdint>

#include "math/double_double.hpp"
#include "math/exp_core.hpp"
#include "math/kernels.hpp"
#include "math/rounding.hpp"
#include "math/sin_core.hpp"

namespace daxen::math {

using namespace detail;

namespace {

__extension__ typedef unsigned __int128 U128;

// 1 / 2pi in fixed point, most significant word first: bit b of this 384-bit number (b = 0 the
// lowest) weighs 2^(b - 352), so the first 32 bits are zero.
constexpr std::uint64_t kInvTwoPi[6] = {0x0000000028be60dbull, 0x9391054a7f09d5f4ull,
                                        0x7d4d377036d8a566ull, 0x4f10e4107f9458eaull,
                                        0xf7aef1586dc91b8eull, 0x909374b801924bbaull};
constexpr Dd kTwoPi = {0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52};
constexpr std::uint32_t kQuarterPiBits = 0x3f490fdbu;  // the f32 nearest pi / 4

// Bits pos .. pos + 63 of kInvTwoPi, pos counted from the lowest bit; pos <= 312.
std::uint64_t inv_two_pi_bits(int pos) {
    const int word = 5 - pos / 64;
    const int offset = pos % 64;
    const std::uint64_t low = kInvTwoPi[word] >> offset;
    return offset == 0 ? low : low | (kInvTwoPi[word - 1] << (64 - offset));
}

// x / 2pi = q / 4 + r turns, |r| <= 1/8, as a sign and 192 bits of |r| (lowest word first).
struct Reduced {
    std::uint32_t quadrant;
    bool negative;
    std::uint64_t r[3];
};

// For x = m 2^e (m of 24 bits, -24 <= e <= 104), the bits of 1 / 2pi that weigh 2^-e or more
// give integers and drop out; the next 192 bits give the fraction to within 2^-168.
Reduced reduce(std::uint32_t m, int e) {
    const int pos = 160 - e;
    const std::uint64_t w0 = inv_two_pi_bits(pos);
    const std::uint64_t w1 = inv_two_pi_bits(pos + 64);
    const std::uint64_t w2 = inv_two_pi_bits(pos + 128);
    const U128 p0 = static_cast<U128>(w0) * m;
    const U128 p1 = static_cast<U128>(w1) * m + static_cast<std::uint64_t>(p0 >> 64);
    std::uint64_t f[3] = {static_cast<std::uint64_t>(p0), static_cast<std::uint64_t>(p1),
                          static_cast<std::uint64_t>(p1 >> 64) + w2 * m};
    // Round to the nearest quarter turn; what is left is a signed fraction within 1/8.
    const std::uint32_t q = static_cast<std::uint32_t>(((f[2] >> 61) + 1) >> 1);
    f[2] -= static_cast<std::uint64_t>(q) << 62;
    Reduced out{q & 3, (f[2] >> 63) != 0, {f[0], f[1], f[2]}};
    if (out.negative) {  // two's complement of the 192 bits
        out.r[0] = ~f[0] + 1;
        const std::uint64_t carry0 = out.r[0] == 0 ? 1 : 0;
        out.r[1] = ~f[1] + carry0;
        const std::uint64_t carry1 = (carry0 != 0 && out.r[1] == 0) ? 1 : 0;
        out.r[2] = ~f[2] + carry1;
    }
    return out;
}

double turns_fast(const Reduced& red) {
    return static_cast<double>(red.r[2]) * 0x1p-64 + static_cast<double>(red.r[1]) * 0x1p-128 +
           static_cast<double>(red.r[0]) * 0x1p-192;
}

// The 192-bit fraction as a double-double: its leading 106 bits.
Dd turns_exact(const Reduced& red) {
    std::uint64_t w[3] = {red.r[2], red.r[1], red.r[0]};
    int scale = -128;  // the top two words weigh 2^(scale) per unit of the 128-bit value
    while (w[0] == 0 && scale > -256) {
        w[0] = w[1];
        w[1] = w[2];
        w[2] = 0;
        scale -= 64;
    }
    const int lz = std::countl_zero(w[0]);
    U128 top = (static_cast<U128>(w[0]) << 64) | w[1];
    if (lz > 0) top = (top << lz) | (w[2] >> (64 - lz));
    scale -= lz;
    const double hi = static_cast<double>(static_cast<std::uint64_t>(top >> 75)) * pow2(scale + 75);
    const double lo =
        static_cast<double>(static_cast<std::uint64_t>(top >> 22) & ((1ull << 53) - 1)) *
        pow2(scale + 22);
    return fast_two_sum(hi, lo);
}

double sin_poly(double t) {
    const double s = t * t;
    return t +
           t * s *
               (-1.0 / 6.0 +
                s * (1.0 / 120.0 +
                     s * (-1.0 / 5040.0 +
                          s * (1.0 / 362880.0 + s * (-1.0 / 39916800.0 +
                                                     s * (1.0 / 6227020800.0 +
                                                          s * (-1.0 / 1307674368000.0 +
                                                               s * (1.0 / 355687428096000.0))))))));
}

double cos_poly(double t) {
    const double s = t * t;
    return 1.0 +
           s * (-0.5 +
                s * (1.0 / 24.0 +
                     s * (-1.0 / 720.0 +
                          s * (1.0 / 40320.0 + s * (-1.0 / 3628800.0 +
                                                    s * (1.0 / 479001600.0 +
                                                         s * (-1.0 / 87178291200.0 +
                                                              s * (1.0 / 20922789888000.0))))))));
}

// sin t = t (1 - t^2 / (2 3) (1 - t^2 / (4 5) (...))), to t^29 / 29!.
Dd sin_exact(Dd t) {
    const Dd s = mul(t, t);
    Dd sum{1.0, 0.0};
    for (int n = 14; n >= 1; --n) {
        const double d = static_cast<double>((2 * n) * (2 * n + 1));
        sum = add(neg(mul(div(s, Dd{d, 0.0}), sum)), 1.0);
    }
    return mul(sum, t);
}

// cos t = 1 - t^2 / (1 2) (1 - t^2 / (3 4) (...)), to t^28 / 28!.
Dd cos_exact(Dd t) {
    const Dd s = mul(t, t);
    Dd sum{1.0, 0.0};
    for (int n = 14; n >= 1; --n) {
        const double d = static_cast<double>((2 * n - 1) * (2 * n));
        sum = add(neg(mul(div(s, Dd{d, 0.0}), sum)), 1.0);
    }
    return sum;
}

// The exact path: the reduction in integers for every argument beyond pi / 4.
float sin_slow(std::uint32_t abs_bits, std::uint32_t sign) {
    Dd t{widen(abs_bits), 0.0};
    bool use_cos = false;
    if (abs_bits > kQuarterPiBits) {
        const Reduced red =
            reduce((abs_bits & 0x7fffffu) | 0x800000u, static_cast<int>(abs_bits >> 23) - 150);
        t = mul(turns_exact(red), kTwoPi);
        use_cos = (red.quadrant & 1) != 0;
        if (red.quadrant >= 2) sign ^= 0x80000000u;
        if (red.negative && !use_cos) sign ^= 0x80000000u;
    }
    return from_bits(sign | round_to_f32(use_cos ? cos_exact(t) : sin_exact(t)));
}

}  // namespace

float sin(float x) {
    const std::uint32_t bits = to_bits(x);
    const std::uint32_t abs_bits = bits & 0x7fffffffu;
    // Below 2^-12, sin x = x (1 - x^2 / 6 + ...) rounds to x, signed zeros included.
    if (abs_bits < kSinTinyBits) return x;
    if (abs_bits >= 0x7f800000u) return x - x;  // NaN for infinities and NaNs
    std::uint32_t sign = bits & 0x80000000u;

    double y;
    if (abs_bits < kSinTableEndBits) {
        // x = j pi / 32 + r (sin_core.hpp).
        const double a = widen(abs_bits);
        const std::int32_t k = nearest(a * k32ByPi);
        const double kd = static_cast<double>(k);
        const double r = reduce_pi_by_32(a, kd);
        y = sin_near(r, kSinCos[k & 63][0], kSinCos[k & 63][1]);
    } else {
        // x = q pi / 2 + r with |r| <= pi / 4: sin x = sin r, cos r, -sin r or -cos r.
        const Reduced red =
            reduce((abs_bits & 0x7fffffu) | 0x800000u, static_cast<int>(abs_bits >> 23) - 150);
        const double r = kTwoPi.hi * turns_fast(red);
        const bool use_cos = (red.quadrant & 1) != 0;
        y = use_cos ? cos_poly(r) : sin_poly(r);
        if (red.negative && !use_cos) y = -y;
        if (red.quadrant >= 2) y = -y;
    }
    if (y < 0.0) {
        y = -y;
        sign ^= 0x80000000u;
    }
    const Rounded rounded = round_to_f32(y, kFastSlack);
    if (rounded.clear && y != 0.0) return from_bits(sign | rounded.bits);
    return sin_slow(abs_bits, bits & 0x80000000u);
}

}  // namespace daxen::math
