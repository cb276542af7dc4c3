// e^x, 2^x and 10^x in f32, correctly rounded: a double evaluation whose rounding is checked,
// and a double-double one for the rare inputs whose result lies too close to a rounding
// boundary.
#include <cstdint>

#include "math/exp_core.hpp"
#include "math/kernels.hpp"

namespace daxen::math {

using namespace detail;

namespace {

// log2(10) times 64, and ln10 in three parts (the first of 28 bits, so x times it is exact).
constexpr double k64Log2Of10 = 0x1.a934f0979a371p+7;
constexpr double kLn10[3] = {0x1.26bb1bc000000p+1, -0x1.2aaba9f48ad49p-29, -0x1.3a8fa59ebae3bp-83};

float finish(double fast, auto exact) {
    const Rounded r = round_to_f32(fast, kFastSlack);
    return from_bits(r.clear ? r.bits : round_to_f32(exact()));
}

// |x| below 2^e, from the bits (a subnormal x counts as small, whatever the processor's modes).
bool below(float x, int e) {
    return (to_bits(x) & 0x7fffffffu) < static_cast<std::uint32_t>(127 + e) << 23;
}

}  // namespace

float exp(float x) {
    if (x != x) return x + x;
    if (x >= 89.0f) return from_bits(0x7f800000u);  // beyond the largest f32, and +inf
    if (x <= -104.0f) return 0.0f;                  // below half the smallest, and -inf
    if (below(x, -26)) return 1.0f;
    const double xd = x;
    const std::int32_t k = exp_index(xd);
    return finish(exp_fast(k, exp_reduced_fast(xd, k)), [&] {
        return exp_exact(k, exp_reduced_exact(Dd{xd, 0.0}, k));
    });
}

float exp2(float x) {
    if (x != x) return x + x;
    if (x >= 128.0f) return from_bits(0x7f800000u);
    if (x <= -150.0f) return 0.0f;  // 2^-150 is halfway to the smallest f32 and ties to zero
    if (below(x, -26)) return 1.0f;
    const double t = static_cast<double>(x) * 64.0;
    const std::int32_t k = nearest(t);
    const double r = (t - static_cast<double>(k)) * (1.0 / 64.0);  // exact
    return finish(exp_fast(k, r * kLn2[0]),
                  [&] { return exp_exact(k, add(two_prod(r, kLn2[0]), r * kLn2[1])); });
}

float exp10(float x) {
    if (x != x) return x + x;
    if (x >= 39.0f) return from_bits(0x7f800000u);
    if (x <= -46.0f) return 0.0f;
    if (below(x, -28)) return 1.0f;
    const double xd = x;
    const std::int32_t k = nearest(xd * k64Log2Of10);
    const double kd = static_cast<double>(k);
    const double u = (xd * kLn10[0] - kd * kLn2By64[0]) + (xd * kLn10[1] - kd * kLn2By64[1]);
    return finish(exp_fast(k, u), [&] {
        Dd v = two_sum(xd * kLn10[0], -kd * kLn2By64[0]);  // both products exact
        v = add(v, two_prod(xd, kLn10[1]));
        v = add(v, neg(two_prod(kd, kLn2By64[1])));
        v = add(v, xd * kLn10[2] - kd * kLn2By64[2]);
        return exp_exact(k, v);
    });
}

}  // namespace daxen::math
