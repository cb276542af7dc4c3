// tanh of a positive double argument for the scalar and the four-lane kernels: the same
// double steps in both, so that both round the same value the same way.
#pragma once

#include <cstdint>

#include "math/double_double.hpp"
#include "math/exp_core.hpp"

namespace daxen::math::detail {

// Below 2^-13, tanh a = a (1 - a^2 / 3 + ...) is within a quarter of a last place of a.
inline constexpr std::uint32_t kTanhTinyBits = 0x39000000u;
// From 10 on, 1 - tanh a < 2 e^-20, far below half a last place under 1.
inline constexpr std::uint32_t kTanhOneBits = 0x41200000u;

// The series' region: a < 1/16, where e^2a - 1 would cancel.
inline constexpr double kTanhSeriesEnd = 0.0625;

// Taylor coefficients of tanh a / a in powers of a^2, to a^12 (the rest is below 2^-64).
inline double tanh_series(double a) {
    const double s = a * a;
    return a + a * s *
                   (-1.0 / 3.0 +
                    s * (2.0 / 15.0 + s * (-17.0 / 315.0 +
                                           s * (62.0 / 2835.0 + s * (-1382.0 / 155925.0 +
                                                                     s * (21844.0 / 6081075.0))))));
}

// tanh a for 2^-13 <= a < 10, with a relative error below 2^-46.
inline double tanh_fast(double a) {
    if (a < kTanhSeriesEnd) return tanh_series(a);
    const double e = exp_fast(2.0 * a);
    return (e - 1.0) / (e + 1.0);
}

// e^w - 1 for 0 < w < 1/8 by its series, to w^20 / 20!.
inline Dd expm1_series(double w) {
    Dd sum{1.0, 0.0};
    for (int n = 20; n >= 2; --n)
        sum = add(mul(div(Dd{w, 0.0}, Dd{static_cast<double>(n), 0.0}), sum), 1.0);
    return mul(sum, w);
}

// tanh a = m / (m + 2) with m = e^2a - 1, in double-double.
inline Dd tanh_exact(double a) {
    const double w = 2.0 * a;
    const Dd m = a < kTanhSeriesEnd ? expm1_series(w) : add(exp_exact(w), -1.0);
    return div(m, add(m, 2.0));
}

}  // namespace daxen::math::detail
