// The correctly rounded kernels against MPFR on a few million chosen inputs each: a stride
// through every exponent, the neighbourhoods of the reductions' boundaries and of the ranges'
// limits, the inputs whose double result lies close enough to a rounding boundary to take the
// exact path, and the special values. The run over all 2^32 inputs is math_exhaustive.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "math/exp_core.hpp"
#include "math/sin_core.hpp"
#include "math/subnormal.hpp"
#include "math/tanh_core.hpp"
#include "mpfr_reference.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen::test {
namespace {

using math::detail::kFastSlack;
using math::detail::round_to_f32;

std::uint32_t bits_of(float x) {
    return std::bit_cast<std::uint32_t>(x);
}
float from_bits(std::uint32_t b) {
    return std::bit_cast<float>(b);
}

// x and `ulps` f32 neighbours on each side (same sign).
void add_around(std::vector<float>& out, float x, int ulps) {
    const auto b = static_cast<std::int64_t>(bits_of(x));
    for (std::int64_t d = -ulps; d <= ulps; ++d) {
        const std::int64_t n = b + d;
        if (n >= 0 && n <= 0xffffffffll) out.push_back(from_bits(static_cast<std::uint32_t>(n)));
    }
}

// Points t_j = (j + 1/2) / scale for j in [lo, hi): where a reduction x * scale switches from
// one nearest integer to the next.
void add_boundaries(std::vector<float>& out, double scale, double lo, double hi, int ulps) {
    for (double j = std::floor(lo * scale); j < hi * scale; j += 1.0) {
        add_around(out, static_cast<float>((j + 0.5) / scale), ulps);
    }
}

// Whether the double evaluation of the kernel at x leaves the rounding unclear. Each mirrors
// the kernel's fast path from the shared headers, so that the exact path is sure to be tried.
bool unclear(std::string_view name, float x) {
    using namespace math::detail;
    const double a = std::fabs(static_cast<double>(x));
    double y = 0.0;
    if (name == "exp") {
        if (!(std::fabs(x) < 89.0f) || std::fabs(x) < 0x1p-26f || x <= -104.0f) return false;
        y = exp_fast(static_cast<double>(x));
    } else if (name == "exp2") {
        if (!(x > -150.0f && x < 128.0f) || std::fabs(x) < 0x1p-26f) return false;
        const double t = static_cast<double>(x) * 64.0;
        const std::int32_t k = nearest(t);
        y = exp_fast(k, (t - static_cast<double>(k)) * (1.0 / 64.0) * kLn2[0]);
    } else if (name == "tanh") {
        if (!(a >= 0x1p-13 && a < 10.0)) return false;
        y = tanh_fast(a);
    } else if (name == "sin") {
        if (!(a >= 0x1p-12 && a < 512.0)) return false;
        const std::int32_t k = nearest(a * k32ByPi);
        const double kd = static_cast<double>(k);
        y = std::fabs(sin_near(reduce_pi_by_32(a, kd), kSinCos[k & 63][0], kSinCos[k & 63][1]));
    } else if (name == "pow_minus_three_quarters") {
        if (!(x > 0.0f && x < 0x1p127f)) return false;
        const double q = std::sqrt(std::sqrt(static_cast<double>(x)));
        y = 1.0 / (q * q * q);
    } else {
        return false;
    }
    return !round_to_f32(y, kFastSlack).clear;
}

std::vector<float> chosen_inputs(const Kernel& k) {
    std::vector<float> in;
    // Every exponent and sign: about two million inputs spread through all bit patterns.
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << 32); i += 2053) {
        in.push_back(from_bits(static_cast<std::uint32_t>(i)));
    }
    // Special values and the edges of the subnormal, normal and finite ranges.
    for (const std::uint32_t b :
         {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x3f800000u, 0x7f7fffffu, 0x7f800000u,
          0x7f800001u, 0x7fc00000u, 0x7fffffffu, 0x7fa00000u}) {
        in.push_back(from_bits(b));
        in.push_back(from_bits(b | 0x80000000u));
    }
    const std::string_view n = k.name;
    if (n == "exp") {
        add_boundaries(in, 64.0 / std::log(2.0), -104.0, 89.0, 24);
        for (const float x :
             {88.72283f, -87.33655f, -103.27893f, -103.97208f, 0x1p-26f, -0x1p-26f, 89.0f, -104.0f})
            add_around(in, x, 2000);
    } else if (n == "exp2") {
        add_boundaries(in, 64.0, -150.0, 128.0, 24);
        for (double j = -150.0; j <= 128.0; j += 1.0) add_around(in, static_cast<float>(j), 64);
        for (const float x : {0x1p-26f, -0x1p-26f, -149.5f}) add_around(in, x, 2000);
    } else if (n == "exp10") {
        add_boundaries(in, 64.0 * std::log2(10.0), -46.0, 39.0, 24);
        for (double j = -46.0; j <= 39.0; j += 1.0) add_around(in, static_cast<float>(j), 64);
        for (const float x : {38.53184f, -37.929779f, -44.85346f, -45.1545f, 0x1p-28f, -0x1p-28f})
            add_around(in, x, 2000);
    } else if (n == "sin") {
        add_boundaries(in, 32.0 / M_PI, 0.0, 512.0, 24);  // the table reduction's switches
        add_boundaries(in, 16.0 / M_PI, 0.0, 512.0, 24);  // multiples of pi / 32
        for (const float x : {0x1p-12f, 512.0f, 0.7853982f, 1e30f, 0x1p127f})
            add_around(in, x, 2000);
    } else if (n == "tanh") {
        add_boundaries(in, 32.0 / std::log(2.0), 0.0625, 10.0, 24);  // 2a's reduction
        for (const float x : {0x1p-13f, 0.0625f, 10.0f, 9.0109f}) {
            add_around(in, x, 4000);
            add_around(in, -x, 4000);
        }
    } else if (n == "pow_minus_three_quarters") {
        for (int e = -149; e < 128; ++e) add_around(in, std::ldexp(1.0f, e), 256);
    }
    // The inputs that take the exact path, found in a scan of every 64th input.
    if (n != "exp10") {
        for (std::uint64_t i = 0; i < (std::uint64_t{1} << 32); i += 64) {
            const float x = from_bits(static_cast<std::uint32_t>(i));
            if (unclear(n, x)) add_around(in, x, 8);
        }
    }
    return in;
}

class KernelsAgainstMpfr : public ::testing::TestWithParam<Kernel> {};

TEST_P(KernelsAgainstMpfr, EqualOnChosenInputs) {
    const Kernel& k = GetParam();
    Reference reference;
    const std::vector<float> in = chosen_inputs(k);
    ASSERT_GT(in.size(), 2000000u);
    std::size_t failures = 0;
    for (const float x : in) {
        const float got = k.kernel(x);
        const float want = reference(k, x);
        if (!same(got, want) && ++failures <= 10) {
            ADD_FAILURE() << k.name << "(" << std::hexfloat << x << ") = " << got << ", want "
                          << want;
        }
    }
    EXPECT_EQ(failures, 0u) << "of " << in.size() << " inputs";
}

INSTANTIATE_TEST_SUITE_P(All, KernelsAgainstMpfr, ::testing::ValuesIn(kernels()),
                         [](const ::testing::TestParamInfo<Kernel>& param) {
                             return std::string(param.param.name);
                         });

// The exact path is the one that makes the results correct: with no unclear inputs the scan
// above would test nothing beyond the fast path.
TEST(KernelsAgainstMpfr, TheScanFindsInputsForTheExactPath) {
    for (const std::string_view n : {"exp", "exp2", "tanh", "sin", "pow_minus_three_quarters"}) {
        std::size_t found = 0;
        for (std::uint64_t i = 0; i < (std::uint64_t{1} << 32); i += 64) {
            if (unclear(n, from_bits(static_cast<std::uint32_t>(i)))) ++found;
        }
        EXPECT_GT(found, 10u) << n;
    }
}

// The tables behind the fast paths, to the last bit.
TEST(KernelTables, EqualMpfr) {
    mpfr_t v;
    mpfr_init2(v, 200);
    for (int j = 0; j < 64; ++j) {
        mpfr_set_si(v, j, MPFR_RNDN);
        mpfr_div_ui(v, v, 64, MPFR_RNDN);
        mpfr_exp2(v, v, MPFR_RNDN);
        const math::detail::Dd t = math::detail::kExp2Table[j];
        EXPECT_EQ(t.hi, mpfr_get_d(v, MPFR_RNDN)) << j;
        mpfr_sub_d(v, v, t.hi, MPFR_RNDN);
        EXPECT_EQ(t.lo, mpfr_get_d(v, MPFR_RNDN)) << j;

        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_mul_si(v, v, j, MPFR_RNDN);
        mpfr_div_ui(v, v, 32, MPFR_RNDN);
        mpfr_t s;
        mpfr_t c;
        mpfr_init2(s, 200);
        mpfr_init2(c, 200);
        mpfr_sin_cos(s, c, v, MPFR_RNDN);
        // The exact zeros of sin(pi) and cos(pi / 2) are kept as zeros.
        const double want_sin = j % 32 == 0 ? 0.0 : mpfr_get_d(s, MPFR_RNDN);
        const double want_cos = j % 32 == 16 ? 0.0 : mpfr_get_d(c, MPFR_RNDN);
        EXPECT_EQ(math::detail::kSinCos[j][0], want_sin) << j;
        EXPECT_EQ(math::detail::kSinCos[j][1], want_cos) << j;
        mpfr_clear(s);
        mpfr_clear(c);
    }
    mpfr_clear(v);
}

// The vector kernels equal the scalar ones on every lane, with lanes of every kind mixed, for
// every target this processor runs: saturation with drive and makeup 1 is tanh, and the sine
// with frequency, amplitude and gain 1 is sin.
TEST(LaneKernels, EqualTheScalarOnes) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> small(-12.0f, 12.0f);
    std::vector<float> pool;
    for (const Kernel& k : kernels()) {
        if (k.name == "sin" || k.name == "tanh") {
            const std::vector<float> in = chosen_inputs(k);
            pool.insert(pool.end(), in.begin(), in.end());
        }
    }
    for (int i = 0; i < 1000000; ++i) pool.push_back(small(rng));
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // Half the groups of four in order, half mixed at random.
    std::vector<float> in(pool.size() / 4 * 4);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = (i / 4) % 2 == 1 ? pool[pick(rng)] : pool[i];
    }
    const std::vector<float> ones(in.size(), 1.0f);
    for (const SimdTarget target : runnable_targets()) {
        const StemKernels& k = *stem_kernels_for(target);
        std::vector<float> s = in;
        std::vector<float> t = in;
        k.sine(s.data(), ones.data(), s.size(), 1.0f, 1.0f);
        k.saturate(t.data(), t.size(), 1.0f, 1.0f);
        std::size_t failures = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if ((!same(s[i], math::sin(in[i])) || !same(t[i], math::tanh(in[i]))) &&
                ++failures <= 10) {
                const float* v = &in[i / 4 * 4];
                ADD_FAILURE() << target_name(target) << ": lane " << i % 4 << " of "
                              << std::hexfloat << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
            }
        }
        EXPECT_EQ(failures, 0u) << target_name(target);
    }
}

// The subnormal rule: subnormals become +0; zeros of both signs, normal values, infinities and
// NaNs pass unchanged; the four-lane form does the same lane by lane.
TEST(FlushSubnormal, OnlySubnormalsBecomePositiveZero) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
    };
    const Case cases[] = {
        {0x00000001u, 0u},          {0x007fffffu, 0u},          {0x80000001u, 0u},
        {0x807fffffu, 0u},          {0x00400000u, 0u},          {0x00000000u, 0x00000000u},
        {0x80000000u, 0x80000000u}, {0x00800000u, 0x00800000u}, {0x80800000u, 0x80800000u},
        {0x3f800000u, 0x3f800000u}, {0x7f800000u, 0x7f800000u}, {0xff800000u, 0xff800000u},
        {0x7fc00001u, 0x7fc00001u}, {0xffffffffu, 0xffffffffu}};
    for (const Case& c : cases) {
        EXPECT_EQ(bits_of(math::flush_subnormal(from_bits(c.in))), c.out) << std::hex << c.in;
    }
    for (std::size_t i = 0; i + 4 <= std::size(cases); ++i) {
        const Lanes v = {from_bits(cases[i].in), from_bits(cases[i + 1].in),
                         from_bits(cases[i + 2].in), from_bits(cases[(i + 7) % 14].in)};
        const Lanes f = math::flush_subnormal(v);
        for (std::size_t q = 0; q < 4; ++q) {
            EXPECT_EQ(bits_of(f[q]), bits_of(math::flush_subnormal(v[q]))) << i << " " << q;
        }
    }
}

#if defined(__SSE__)
// Results do not depend on the flush-to-zero and denormals-are-zero modes a host may leave
// set on its threads, not even for subnormal inputs and results.
TEST(Kernels, IgnoreTheFlushToZeroModes) {
    std::vector<float> in;
    for (std::uint32_t b = 1; b < 0x00800000u; b += 997) in.push_back(from_bits(b));
    for (std::uint32_t b = 0x00800000u; b < 0x7f800000u; b += 65521) in.push_back(from_bits(b));
    for (const float x : {-87.5f, -100.0f, -103.5f, -149.2f, -126.5f, -44.0f, -38.2f})
        add_around(in, x, 500);
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) in.push_back(-in[i]);
    std::vector<std::uint32_t> plain;
    for (const Kernel& k : kernels()) {
        for (const float x : in) plain.push_back(bits_of(k.kernel(x)));
    }
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u);  // flush-to-zero and denormals-are-zero
    std::vector<std::uint32_t> flushed;
    for (const Kernel& k : kernels()) {
        for (const float x : in) flushed.push_back(bits_of(k.kernel(x)));
    }
    _mm_setcsr(saved);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != flushed[i]) ++differ;
    }
    EXPECT_EQ(differ, 0u) << "of " << plain.size();
}
#endif

}  // namespace
}  // namespace daxen::test
