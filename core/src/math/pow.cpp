// x^(-3/4) in f32, correctly rounded: 1 / (x^(1/4))^3 through two square roots, in double with
// a rounding check and in double-double for the close cases. Special values follow pow(x, -0.75).
#include <cmath>
#include <cstdint>

#include "math/double_double.hpp"
#include "math/exp_core.hpp"
#include "math/kernels.hpp"
#include "math/rounding.hpp"

namespace daxen::math {

using namespace detail;

float pow_minus_three_quarters(float x) {
    const std::uint32_t bits = to_bits(x);
    const std::uint32_t abs_bits = bits & 0x7fffffffu;
    if (abs_bits > 0x7f800000u) return x + x;            // NaN
    if (abs_bits == 0) return from_bits(0x7f800000u);    // +-0: +inf
    if (abs_bits == 0x7f800000u) return 0.0f;            // +-inf: +0
    if (bits >> 31 != 0) return from_bits(0x7fc00000u);  // negative: NaN
    // x lies in [2^-149, 2^128), so the result lies in (2^-96, 2^112] and is a normal f32.
    const double xd = widen(bits);
    const double q = std::sqrt(std::sqrt(xd));  // each root is correctly rounded
    const Rounded r = round_to_f32(1.0 / (q * q * q), kFastSlack);
    if (r.clear) return from_bits(r.bits);
    const Dd qe = sqrt(sqrt(Dd{xd, 0.0}));
    return from_bits(round_to_f32(div(Dd{1.0, 0.0}, mul(mul(qe, qe), qe))));
}

}  // namespace daxen::math
