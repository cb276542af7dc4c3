// Every vector target's reverb kernels against the scalar loops, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/rng.hpp"
#include "simd/reverb_kernels.hpp"

namespace daxen {
namespace {

// Finite noise with signed zeros and subnormals mixed in, which the state must flush.
std::vector<float> awkward_values(std::size_t n, std::uint32_t seed) {
    // 1e-40 and -1e-42 are subnormal already. 2e-38 is just above the smallest normal float, about
    // 1.18e-38, so scaling it by a damping of 0.4 gives the subnormal 8e-39 in mid-calculation.
    constexpr float kSpecial[] = {0.0f, -0.0f, 1e-40f, -1e-42f, 2e-38f, -7.5e-30f, 1.0f};
    Rng rng{seed};
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float u = rng.uniform();
        // About one value in ten is special. The others reuse the same draw, so they start at -0.8
        // rather than -1.
        v[i] = u < 0.1f ? kSpecial[rng.pick(std::size(kSpecial))] : 2.0f * (u - 0.5f);
    }
    return v;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    // Comparing bytes tells -0.0 from 0.0, which == would not. Empty vectors are settled first
    // because their data() may be null, which memcmp must not be given.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// One or two channels' comb lines, state and buffers, as a build sets them up.
struct CombCase {
    std::vector<std::vector<float>> lines;  // kReverbCombs per channel
    std::vector<std::vector<float>> inputs;
    std::vector<float> out;  // interleaved; channel c writes the values c, c + 2, ...
    // These hold raw pointers into the vectors above, so a copied CombCase would still point into
    // the original. Tests build a second case from the same arguments instead, and the fixed seeds
    // make it identical.
    std::vector<CombRun> runs;

    CombCase(std::size_t channels, std::size_t frames, float damping) {
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t k = 0; k < kReverbCombs; ++k) {
                // Each line is exactly as long as the run, so a kernel goes through it once
                // without wrapping.
                lines.push_back(awkward_values(frames, static_cast<std::uint32_t>(10 * c + k)));
            }
            inputs.push_back(awkward_values(frames, 77u + static_cast<std::uint32_t>(c)));
        }
        // Starting from noise rather than zeros exposes stray writes: with one channel, a target
        // that touches the odd values the scalar loop leaves alone will differ.
        out = awkward_values(2 * frames, 5u);
        runs.resize(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            const auto state = awkward_values(kReverbCombs, 91u + static_cast<std::uint32_t>(c));
            for (std::size_t k = 0; k < kReverbCombs; ++k) {
                runs[c].at[k] = lines[c * kReverbCombs + k].data();
                runs[c].state[k] = state[k];
                // A different gain for each comb, such as 0.79 for k = 3, makes swapped vector
                // lanes show.
                runs[c].feedback[k] = 0.7f + 0.03f * static_cast<float>(k);
            }
            runs[c].damping = damping;
            runs[c].x = inputs[c].data();
            runs[c].out = out.data() + c;
        }
    }
};

class ReverbKernelTarget : public ::testing::TestWithParam<SimdTarget> {};

TEST_P(ReverbKernelTarget, EqualsTheScalarLoops) {
    const ReverbKernels& scalar = *reverb_kernels_for(SimdTarget::scalar);
    // Not null, because the suite's parameters come from built_targets, which drops targets
    // without kernels.
    const ReverbKernels& vec = *reverb_kernels_for(GetParam());
    // Lengths around every lane count, with and without a tail.
    for (const std::size_t frames :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{7},
          std::size_t{8}, std::size_t{9}, std::size_t{17}, std::size_t{203}}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        for (const std::size_t channels : {std::size_t{1}, std::size_t{2}}) {
            // A damping of 0 takes the line's output out of the state update, so the state keeps
            // its starting value apart from flushing.
            for (const float damping : {0.4f, 0.0f}) {
                CombCase a(channels, frames, damping), b(channels, frames, damping);
                scalar.combs(a.runs.data(), channels, frames, 0.18f);
                vec.combs(b.runs.data(), channels, frames, 0.18f);
                EXPECT_TRUE(same_bits(a.out, b.out)) << "combs out, " << channels;
                for (std::size_t l = 0; l < a.lines.size(); ++l) {
                    EXPECT_TRUE(same_bits(a.lines[l], b.lines[l])) << "comb line " << l;
                }
                for (std::size_t c = 0; c < channels; ++c) {
                    // The state carries into the next block, so a difference here would be heard
                    // later even if this block's output agrees.
                    EXPECT_EQ(std::memcmp(a.runs[c].state.data(), b.runs[c].state.data(),
                                          sizeof a.runs[c].state),
                              0)
                        << "comb state " << c;
                }
            }
        }

        auto a1 = awkward_values(frames, 1u), a2 = awkward_values(frames, 2u);
        // Two values per frame, as in an interleaved buffer, while the allpass lines hold one.
        auto v = awkward_values(2 * frames, 3u);
        auto b1 = a1, b2 = a2, w = v;
        scalar.allpasses(a1.data(), a2.data(), v.data(), frames, 0.6f);
        vec.allpasses(b1.data(), b2.data(), w.data(), frames, 0.6f);
        EXPECT_TRUE(same_bits(a1, b1) && same_bits(a2, b2)) << "allpass lines";
        EXPECT_TRUE(same_bits(v, w)) << "allpass values";

        // The return filter with each combination of cuts, in two calls, over an odd buffer
        // whose unpaired last value stays.
        for (const int cuts : {1, 2, 3}) {
            // Bit 0 of cuts turns on the low cut and bit 1 the high cut, so 3 runs both.
            StereoCut fa;
            fa.g_low = 0.01f;
            fa.g_high = 0.7f;
            fa.low = (cuts & 1) != 0;
            fa.high = (cuts & 2) != 0;
            // Copied before either kernel runs, because stereo_cut changes the filter state it is
            // given.
            StereoCut fb = fa;
            auto x = awkward_values(2 * frames + 1, 4u), y = x;
            // 203 frames split into 67 and 136, so the second call starts from carried state and
            // at another alignment. A single frame splits into 0 and 1, which covers an empty
            // first call.
            scalar.stereo_cut(fa, x.data(), frames / 3);
            scalar.stereo_cut(fa, x.data() + 2 * (frames / 3), frames - frames / 3);
            vec.stereo_cut(fb, y.data(), frames / 3);
            vec.stereo_cut(fb, y.data() + 2 * (frames / 3), frames - frames / 3);
            EXPECT_TRUE(same_bits(x, y)) << "stereo_cut " << cuts;
            const bool same_state = std::memcmp(fa.s1.data(), fb.s1.data(), sizeof fa.s1) == 0 &&
                                    std::memcmp(fa.s2.data(), fb.s2.data(), sizeof fa.s2) == 0 &&
                                    std::memcmp(fa.s3.data(), fb.s3.data(), sizeof fa.s3) == 0;
            EXPECT_TRUE(same_state) << "stereo_cut state " << cuts;
        }
    }
}

std::vector<SimdTarget> built_targets() {
    std::vector<SimdTarget> out;
    for (const SimdTarget t : runnable_targets()) {
        // Scalar is the reference, so testing it against itself would show nothing.
        if (t != SimdTarget::scalar && reverb_kernels_for(t) != nullptr) out.push_back(t);
    }
    return out;
}

// The generator names each test after its target; GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Runnable, ReverbKernelTarget, ::testing::ValuesIn(built_targets()),
                         [](const auto& param) { return std::string(target_name(param.param)); });

// A target without reverb kernels of its own (AVX-512) takes the widest runnable one that has.
TEST(ReverbKernels, FollowTheStemKernelsTarget) {
    const auto targets = runnable_targets();
    const ReverbKernels* widest = nullptr;
    for (const SimdTarget t : targets) {
        // The last match wins, which relies on runnable_targets listing narrower targets before
        // wider ones.
        if (reverb_kernels_for(t) != nullptr) widest = reverb_kernels_for(t);
    }
    for (const SimdTarget t : targets) {
        // The choice is shared by the whole process and stays in force until the next call, so
        // reverb_kernels() below answers for t.
        ASSERT_TRUE(use_simd_target(t));
        const ReverbKernels* own = reverb_kernels_for(t);
        // Compares addresses, not contents, so each lookup for a target has to return the same
        // kernel table.
        EXPECT_EQ(&reverb_kernels(), own != nullptr ? own : widest) << target_name(t);
    }
    use_simd_target(targets.back());
}

}  // namespace
}  // namespace daxen
