// Every vector target's stem kernels against the scalar loops, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "compose/rng.hpp"
#include "math/exp_core.hpp"
#include "math/rounding.hpp"
#include "math/sin_core.hpp"
#include "math/tanh_core.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {
namespace {

// Noise with the values that trip up lane code mixed in: signed zeros, subnormals, infinities,
// NaN and magnitudes far apart.
std::vector<float> awkward_values(std::size_t n, std::uint32_t seed) {
    constexpr float kSpecial[] = {0.0f,
                                  -0.0f,
                                  1e-40f,
                                  -1e-42f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  3.0e38f,
                                  -7.5e-30f,
                                  1.0f};
    Rng rng{seed};
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float u = rng.uniform();
        // The draw that picks the branch also supplies the ordinary value, so those start at 4 *
        // (0.05 - 0.5) = -1.8, and roughly one entry in twenty comes from the table through a
        // second draw. The same seed gives the same sequence, and a shorter vector is a prefix of
        // a longer one.
        v[i] = u < 0.05f ? kSpecial[rng.pick(std::size(kSpecial))] : 4.0f * (u - 0.5f);
    }
    return v;
}

// Compares bytes because float equality would accept 0.0 against -0.0 and reject a NaN against an
// identical NaN. The empty case returns before memcmp, which must not be given the null pointer an
// empty vector may hold.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Each test below runs once per vector target, with the scalar table as its reference.
class StemKernelTarget : public ::testing::TestWithParam<SimdTarget> {};

TEST_P(StemKernelTarget, EqualsTheScalarLoops) {
    const StemKernels& scalar = *stem_kernels_for(SimdTarget::scalar);
    const StemKernels& vec = *stem_kernels_for(GetParam());
    // Lengths around every lane count, with and without a tail.
    for (const std::size_t frames :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{7},
          std::size_t{8}, std::size_t{33}, std::size_t{1001}}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        const auto x = awkward_values(2 * frames, 11u + static_cast<std::uint32_t>(frames));
        // One value per frame, where x holds two samples per frame.
        const auto envelope = awkward_values(frames, 99u);

        auto a = x, b = x;
        scalar.scale(a.data(), a.size(), 0.3f);
        vec.scale(b.data(), b.size(), 0.3f);
        EXPECT_TRUE(same_bits(a, b)) << "scale";

        for (const float drive : {1.0f, 2.5f, 0.0f}) {
            a = x, b = x;
            scalar.saturate(a.data(), a.size(), drive, 0.7f);
            vec.saturate(b.data(), b.size(), drive, 0.7f);
            EXPECT_TRUE(same_bits(a, b)) << "saturate " << drive;
        }

        for (const float w : {6.2831855f, 1.0f, 300.0f}) {
            a = x, b = x;
            // The envelope is the shorter of the two, so only the first `frames` samples are
            // processed. The comparison still covers all of a and b, so a kernel that writes past
            // its count is caught.
            scalar.sine(a.data(), envelope.data(), std::min(a.size(), envelope.size()), w, 0.8f);
            vec.sine(b.data(), envelope.data(), std::min(b.size(), envelope.size()), w, 0.8f);
            EXPECT_TRUE(same_bits(a, b)) << "sine " << w;
        }

        // The filter bank over four buffers, every combination of cuts, in two calls.
        for (const int cuts : {0, 1, 2, 3}) {
            std::vector<std::vector<float>> bufs_a, bufs_b;
            StemFilterBank fa, fb;
            for (std::size_t k = 0; k < 4; ++k) {
                // The seed depends on the buffer but not on cuts, so each combination filters the
                // same input.
                bufs_a.push_back(awkward_values(2 * frames, 40u + static_cast<std::uint32_t>(k)));
                for (float& v : bufs_a.back()) {
                    if (!std::isfinite(v)) v = 0.5f;  // infinities would fill the state with NaN
                }
            }
            bufs_b = bufs_a;
            for (std::size_t q = 0; q < 8; ++q) {
                fa.g_low[q] = 0.01f + 0.02f * static_cast<float>(q);
                fa.g_high[q] = 0.9f - 0.05f * static_cast<float>(q);
                // The masks are -1 for on and 0 for off, and each bit of cuts flips a pattern
                // instead of switching all lanes together. With bit 0 set, low is on in lanes 0, 3
                // and 6, otherwise in the other five; with bit 1 set, high is on in the even
                // lanes, otherwise in the odd ones. For cuts = 0, lane 0 has neither and lane 1
                // has both, so a kernel that applies one lane's mask to its neighbours shows up.
                fa.low[q] = ((cuts & 1) != 0) == (q % 3 == 0) ? -1 : 0;
                fa.high[q] = ((cuts & 2) != 0) == (q % 2 == 0) ? -1 : 0;
            }
            // Copied before the data pointers are set: both banks start from equal coefficients
            // and state, then each gets its own buffers to filter in place.
            fb = fa;
            for (std::size_t k = 0; k < 4; ++k) {
                fa.data[k] = bufs_a[k].data();
                fb.data[k] = bufs_b[k].data();
            }
            // The second call has to carry on from the state the first left in the bank. For 1001
            // frames the split falls at 333, off any lane boundary; for 1 frame the first call
            // covers an empty range.
            scalar.filter_bank(fa, 0, frames / 3);
            scalar.filter_bank(fa, frames / 3, frames);
            vec.filter_bank(fb, 0, frames / 3);
            vec.filter_bank(fb, frames / 3, frames);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_TRUE(same_bits(bufs_a[k], bufs_b[k])) << "filter_bank " << cuts << " " << k;
            }
        }

        a = x, b = x;
        // The input holds subnormals of both signs from the special values, so the sign of each
        // flushed result is compared too.
        scalar.flush_subnormals(a.data(), a.size());
        vec.flush_subnormals(b.data(), b.size());
        EXPECT_TRUE(same_bits(a, b)) << "flush_subnormals";

        a = x, b = x;
        scalar.duck(a.data(), envelope.data(), frames);
        vec.duck(b.data(), envelope.data(), frames);
        EXPECT_TRUE(same_bits(a, b)) << "duck";

        for (const float width : {1.0f, 1.6f, 0.0f}) {
            a = x, b = x;
            scalar.widen(a.data(), frames, width);
            vec.widen(b.data(), frames, width);
            EXPECT_TRUE(same_bits(a, b)) << "widen " << width;
        }

        const auto c = awkward_values(2 * frames, 5u), d = awkward_values(2 * frames, 6u);
        const auto e = awkward_values(2 * frames, 7u);
        // The inputs are const, so the returned peak is the whole result; its bytes are compared
        // because it may be NaN.
        const float p1 = scalar.sum_peak(x.data(), c.data(), d.data(), e.data(), x.size(), 1e-6f);
        const float p2 = vec.sum_peak(x.data(), c.data(), d.data(), e.data(), x.size(), 1e-6f);
        EXPECT_EQ(std::memcmp(&p1, &p2, sizeof p1), 0) << "sum_peak " << p1 << " " << p2;
    }
    // Loudness sums: any number of blocks, NaN and infinities included.
    for (const std::size_t blocks :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{8}, std::size_t{11},
          std::size_t{16}, std::size_t{27}, std::size_t{2}, std::size_t{4}, std::size_t{21}}) {
        // 37 is odd, so each block leaves a remainder after whole groups of 2, 4 or 8 samples.
        const std::size_t block_size = 37;
        const auto x = awkward_values(blocks * block_size, 3u);
        std::vector<double> a(blocks), b(blocks);
        scalar.square_sums(x.data(), block_size, blocks, a.data());
        vec.square_sums(x.data(), block_size, blocks, b.data());
        EXPECT_TRUE(blocks == 0 || std::memcmp(a.data(), b.data(), blocks * sizeof(double)) == 0)
            << blocks << " blocks";
    }
}

// The filter bank after a burst into silence: every state decays through the subnormals, where
// the flush must act at the same frame in every lane; odd lengths and call boundaries.
TEST_P(StemKernelTarget, FilterBankFlushesDecayingStatesLaneByLane) {
    const StemKernels& scalar = *stem_kernels_for(SimdTarget::scalar);
    const StemKernels& vec = *stem_kernels_for(GetParam());
    constexpr std::size_t kFrames = 1201;
    std::vector<std::vector<float>> bufs_a(4);
    for (std::size_t k = 0; k < 4; ++k) {
        bufs_a[k] = awkward_values(2 * kFrames, 70u + static_cast<std::uint32_t>(k));
        for (std::size_t i = 0; i < bufs_a[k].size(); ++i) {
            // Buffer k keeps its first 5 + 3k frames, that is 5, 8, 11 and 14, so the decays begin
            // at different frames. Infinities and NaN are cleared because a state that took one in
            // would never decay to zero.
            if (i >= 2 * (5 + 3 * k) || !std::isfinite(bufs_a[k][i])) bufs_a[k][i] = 0.0f;
        }
    }
    auto bufs_b = bufs_a;
    StemFilterBank fa;
    for (std::size_t q = 0; q < 8; ++q) {
        fa.g_low[q] = 0.15f + 0.04f * static_cast<float>(q);
        fa.g_high[q] = 0.2f + 0.07f * static_cast<float>(q);
        // Low is off in lanes 1, 4 and 7 and high in lanes 2 and 6, so lanes with both cuts sit
        // beside lanes with just one.
        fa.low[q] = q % 3 != 1 ? -1 : 0;
        fa.high[q] = q % 4 != 2 ? -1 : 0;
    }
    StemFilterBank fb = fa;
    for (std::size_t k = 0; k < 4; ++k) {
        fa.data[k] = bufs_a[k].data();
        fb.data[k] = bufs_b[k].data();
    }
    // The ranges must join without gaps, since the state carries over. They are 7, 593 and 601
    // frames long, and the first boundary falls while buffers 1 to 3 are still in their bursts.
    for (const auto& [from, to] :
         {std::pair{std::size_t{0}, std::size_t{7}}, std::pair{std::size_t{7}, std::size_t{600}},
          std::pair{std::size_t{600}, kFrames}}) {
        scalar.filter_bank(fa, from, to);
        vec.filter_bank(fb, from, to);
    }
    for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(same_bits(bufs_a[k], bufs_b[k])) << k;
    // The flush ended every decay: a state left alone would stick at a subnormal.
    for (std::size_t q = 0; q < 8; ++q) {
        // This equality accepts a zero of either sign; the byte comparisons then hold the vector
        // states to the scalar ones, sign included.
        EXPECT_EQ(fa.s1[q], 0.0f);
        EXPECT_EQ(std::memcmp(&fa.s1[q], &fb.s1[q], sizeof(float)), 0) << q;
        EXPECT_EQ(std::memcmp(&fa.s2[q], &fb.s2[q], sizeof(float)), 0) << q;
        EXPECT_EQ(std::memcmp(&fa.s3[q], &fb.s3[q], sizeof(float)), 0) << q;
    }
}

// Saturation over the arguments where tanh's rounding is closest: those whose fast double
// value lies too near an f32 rounding boundary and so take the exact path, mixed with
// ordinary ones, every lane position included.
TEST_P(StemKernelTarget, SaturationTakesTheExactPathLaneByLane) {
    const StemKernels& scalar = *stem_kernels_for(SimdTarget::scalar);
    const StemKernels& vec = *stem_kernels_for(GetParam());
    std::vector<float> x;
    std::size_t close = 0;
    // Every 11th f32 from 2^-13 to 10, both signs; a close case and three neighbours each.
    for (std::uint32_t bits = math::detail::kTanhTinyBits; bits < math::detail::kTanhOneBits;
         bits += 11) {
        const double a = math::detail::widen(bits);
        // A clear result means the fast value rounds to the same f32 even when off by the slack;
        // such arguments are skipped.
        if (math::detail::round_to_f32(math::detail::tanh_fast(a), math::detail::kFastSlack)
                .clear) {
            continue;
        }
        ++close;
        const float v = math::detail::from_bits(bits);
        // v sits at places 0 and 5 of each group of six. Over four groups those places fall on
        // lanes 0, 6, 4, 2 and 5, 3, 1, 7 of eight, so close cases reach every lane.
        for (const float w : {v, -0.5f, 0.25f, -v, 3.0f, v}) x.push_back(w);
    }
    // Without this floor, a search that found nothing would leave an empty list and the
    // comparisons would pass on no data.
    ASSERT_GT(close, 20u);
    for (const std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        // Dropping leading values moves the rest to other lanes and changes the length of the
        // tail.
        auto a = std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(shift), x.end());
        auto b = a;
        // A drive of 1 hands the chosen values to tanh unchanged; another drive would move them
        // off the close cases.
        scalar.saturate(a.data(), a.size(), 1.0f, 1.0f);
        vec.saturate(b.data(), b.size(), 1.0f, 1.0f);
        EXPECT_TRUE(same_bits(a, b)) << "shift " << shift;
    }
}

// The same for the sine below 512, where its table serves the double steps.
TEST_P(StemKernelTarget, SineTakesTheExactPathLaneByLane) {
    using namespace math::detail;
    const StemKernels& scalar = *stem_kernels_for(SimdTarget::scalar);
    const StemKernels& vec = *stem_kernels_for(GetParam());
    std::vector<float> x;
    std::size_t close = 0;
    for (std::uint32_t bits = kSinTinyBits; bits < kSinTableEndBits; bits += 13) {
        const double a = widen(bits);
        // k is the nearest multiple of pi/32, and k & 63 wraps it to one turn of 64 steps. For a =
        // 7, a * 32/pi is about 71.3, so k = 71, the table row is 7 and about 0.03 is left for
        // sin_near.
        const std::int32_t k = nearest(a * k32ByPi);
        const double kd = static_cast<double>(k);
        const double y = sin_near(reduce_pi_by_32(a, kd), kSinCos[k & 63][0], kSinCos[k & 63][1]);
        // The magnitude is tested because, unlike tanh over positive arguments, the sine goes
        // negative within this range.
        if (round_to_f32(std::fabs(y), kFastSlack).clear) continue;
        ++close;
        const float v = from_bits(bits);
        // 600 lies beyond the table's range, so lanes that need different treatment share a
        // vector.
        for (const float w : {v, -0.5f, 600.0f, -v, 3.0f, v}) x.push_back(w);
    }
    ASSERT_GT(close, 20u);
    const std::vector<float> ones(x.size(), 1.0f);
    for (const std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        auto a = std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(shift), x.end());
        auto b = a;
        // The unit envelope, frequency and level keep the chosen arguments and their sines
        // unscaled. The envelope is sized for the unshifted list, so it covers each shift.
        scalar.sine(a.data(), ones.data(), a.size(), 1.0f, 1.0f);
        vec.sine(b.data(), ones.data(), b.size(), 1.0f, 1.0f);
        EXPECT_TRUE(same_bits(a, b)) << "shift " << shift;
    }
}

std::vector<SimdTarget> vector_targets() {
    std::vector<SimdTarget> out;
    for (const SimdTarget t : runnable_targets()) {
        // Scalar is left out because it would only be compared with itself.
        if (t != SimdTarget::scalar) out.push_back(t);
    }
    return out;
}

// The target's name becomes the test's suffix, so it must be unique and made of characters
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Runnable, StemKernelTarget, ::testing::ValuesIn(vector_targets()),
                         [](const auto& param) { return std::string(target_name(param.param)); });

TEST(StemKernels, TheWidestRunnableTargetIsInUse) {
    const auto targets = runnable_targets();
    ASSERT_GE(targets.size(), 2u);
    // Relies on runnable_targets() listing the widest target last. The selection is shared state,
    // so a test that switches targets has to select the last one again, as the chord test does
    // after its loop.
    EXPECT_EQ(&stem_kernels(), stem_kernels_for(targets.back()));
    // A value that names no target must be refused.
    EXPECT_FALSE(use_simd_target(static_cast<SimdTarget>(99)));
}

}  // namespace
}  // namespace daxen
