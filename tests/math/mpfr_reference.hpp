// The f32 kernels next to their exact references: MPFR computes each function at 24 bits with
// the f32 exponent range and subnormals, rounded to nearest, which is the one correct answer.
#pragma once

#include <mpfr.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "math/kernels.hpp"

namespace daxen::test {

struct Kernel {
    std::string_view name;
    float (*kernel)(float);
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
};

// x^(-3/4) = 2^(-3j) (x')^(-3/4) with x = 2^(4j) x', 1 <= x' < 16, and (x')^(-3/4) =
// (x'^3)^(-1/4) with x'^3 exact at 72 bits. Zeros, infinities, NaNs and negative inputs go to
// mpfr_pow.
inline int mpfr_pow_minus_three_quarters(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) {
    if (!mpfr_regular_p(x) || mpfr_sgn(x) < 0) {
        mpfr_t y;
        mpfr_init2(y, 8);
        mpfr_set_d(y, -0.75, MPFR_RNDN);
        const int t = mpfr_pow(r, x, y, rnd);
        mpfr_clear(y);
        return t;
    }
    const long e = mpfr_get_exp(x) - 1;  // 2^e <= x < 2^(e + 1)
    const long j = e >= 0 ? e / 4 : -((-e + 3) / 4);
    mpfr_t cube;
    mpfr_init2(cube, 72);
    mpfr_mul_2si(cube, x, -4 * j, MPFR_RNDN);
    mpfr_pow_ui(cube, cube, 3, MPFR_RNDN);
    const int t = mpfr_rootn_si(r, cube, -4, rnd);
    mpfr_clear(cube);
    mpfr_mul_2si(r, r, -3 * j, rnd);
    return t;
}

inline const std::array<Kernel, 6>& kernels() {
    static const std::array<Kernel, 6> list = {{
        {"sin", math::sin, mpfr_sin},
        {"exp", math::exp, mpfr_exp},
        {"exp2", math::exp2, mpfr_exp2},
        {"exp10", math::exp10, mpfr_exp10},
        {"tanh", math::tanh, mpfr_tanh},
        {"pow_minus_three_quarters", math::pow_minus_three_quarters, mpfr_pow_minus_three_quarters},
    }};
    return list;
}

// Per thread: MPFR's exponent range is thread-local.
class Reference {
  public:
    Reference() {
        mpfr_set_emin(-148);  // with 24 bits, the smallest subnormal 2^-149 ...
        mpfr_set_emax(128);   // ... and the largest finite f32 just below 2^128
        mpfr_init2(x_, 24);
        mpfr_init2(r_, 24);
    }
    ~Reference() {
        mpfr_clear(x_);
        mpfr_clear(r_);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    float operator()(const Kernel& k, float x) {
        mpfr_set_flt(x_, x, MPFR_RNDN);
        const int t = k.reference(r_, x_, MPFR_RNDN);
        mpfr_subnormalize(r_, t, MPFR_RNDN);
        return mpfr_get_flt(r_, MPFR_RNDN);
    }

  private:
    mpfr_t x_;
    mpfr_t r_;
};

// Equal bits, or both NaN.
inline bool same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a != a && b != b);
}

}  // namespace daxen::test
