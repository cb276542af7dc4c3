// e^x as a double near 1 times a power of two, shared by exp, exp2, exp10 and tanh:
// x = k ln2 / 64 + u with |u| <= ln2 / 128, so e^x = 2^(k / 64) e^u, where 2^(k mod 64 / 64)
// comes from the table and e^u from a short series.
#pragma once

#include <cstdint>

#include "math/double_double.hpp"
#include "math/exp_table.hpp"
#include "math/rounding.hpp"

namespace daxen::math::detail {

// ln2 / 64 in three parts; the first has 38 bits, so k times it is exact for |k| < 2^15.
inline constexpr double kLn2By64[3] = {0x1.62e42fefa0000p-7, 0x1.cf79abc9e3b3ap-46,
                                       -0x1.ff0342542fc33p-100};
inline constexpr double kLn2[2] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr double k64ByLn2 = 0x1.71547652b82fep+6;

// The fast paths' error is below 2^-50 of the result; 2^11 units of its last place (2^-42 of
// the result) leave a wide margin, and still send only about one input in 2^18 down the exact
// path.
inline constexpr std::uint64_t kFastSlack = std::uint64_t{1} << 11;

// Nearest integer of t (ties away from zero); |t| < 2^31. A truncating conversion, so it does
// not depend on the rounding mode.
inline std::int32_t nearest(double t) {
    return static_cast<std::int32_t>(t < 0.0 ? t - 0.5 : t + 0.5);
}

// 2^(k / 64) e^u for |u| <= about ln2 / 128, with a relative error below 2^-51.
// k / 64 must lie within [-1020, 1020].
inline double exp_fast(std::int32_t k, double u) {
    const double p =
        1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0)))));
    return kExp2Table[k & 63].hi * p * pow2(k >> 6);
}

// 2^(k / 64) e^u as a double-double, u a double-double with |u| <= about ln2 / 128; the
// series is summed to u^11 / 11!, below 2^-110 of the result.
inline Dd exp_exact(std::int32_t k, Dd u) {
    Dd sum{1.0, 0.0};
    for (int n = 11; n >= 1; --n) {
        // sum = 1 + (u / n) sum, from the innermost term out
        sum = add(mul(div(u, Dd{static_cast<double>(n), 0.0}), sum), 1.0);
    }
    const Dd r = mul(kExp2Table[k & 63], sum);
    const double scale = pow2(k >> 6);
    return {r.hi * scale, r.lo * scale};
}

// Reduction of a natural-log argument x (|x| < 700): k and u with x = k ln2 / 64 + u.
inline std::int32_t exp_index(double x) {
    return nearest(x * k64ByLn2);
}

inline double exp_reduced_fast(double x, std::int32_t k) {
    const double kd = static_cast<double>(k);
    return (x - kd * kLn2By64[0]) - kd * kLn2By64[1];
}

inline Dd exp_reduced_exact(Dd x, std::int32_t k) {
    const double kd = static_cast<double>(k);
    Dd u = add(x, -kd * kLn2By64[0]);  // exact product
    u = add(u, neg(two_prod(kd, kLn2By64[1])));
    return add(u, -kd * kLn2By64[2]);
}

// e^x for a double x (|x| < 700), fast and exact.
inline double exp_fast(double x) {
    const std::int32_t k = exp_index(x);
    return exp_fast(k, exp_reduced_fast(x, k));
}

inline Dd exp_exact(double x) {
    const std::int32_t k = exp_index(x);
    return exp_exact(k, exp_reduced_exact(Dd{x, 0.0}, k));
}

}  // namespace daxen::math::detail
