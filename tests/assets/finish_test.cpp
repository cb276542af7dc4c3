// Finishing a source into a recording: true start kept in time, clean ends, no DC.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "checks.hpp"
#include "finish.hpp"

namespace daxen {
namespace {

constexpr double kRate = 32000.0;

// Silence, then a 220 Hz tone with an offset that never decays; `onset_level` is where the
// tone starts (its phase is a cosine's, so it starts on that level).
std::vector<float> source(std::size_t silence, double onset_level, double attack_seconds) {
    std::vector<float> out(silence + 32000, 0.0f);
    for (std::size_t i = silence; i < out.size(); ++i) {
        const double t = static_cast<double>(i - silence) / kRate;
        const double rise = attack_seconds > 0.0 ? std::min(1.0, t / attack_seconds) : 1.0;
        out[i] = static_cast<float>(
            rise * (onset_level * std::cos(2.0 * std::numbers::pi * 220.0 * t) + 0.01));
    }
    return out;
}

FinishSettings settings() {
    FinishSettings s;
    s.frames = 16000;  // cut mid-note
    s.fade_in_seconds = 0.001;
    s.fade_out_seconds = 0.05;
    s.highpass_hz = 10.0;
    return s;
}

TEST(FinishRecording, StartsALoudOneShotAtItsFirstSoundWithAShortFade) {
    const std::vector<float> in = source(1600, 0.5, 0.0);
    const std::vector<float> out = finish_recording(in, kRate, settings());
    ASSERT_EQ(out.size(), 16000u);
    const auto faults = recording_faults(out, kRate);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    // Past the 1 ms fade the tone is the source's, in time: the lead-in is gone, not moved.
    for (std::size_t i = 32; i < 400; ++i) EXPECT_NEAR(out[i], in[1600 + i] - 0.01f, 0.005f) << i;
}

TEST(FinishRecording, ShortensTheFadeWhereALongOneWouldSilenceTheOpening) {
    // Just above the floor for 12 frames, then a step to -36 dBFS: a 5 ms fade would hold
    // the first 0.5 ms below -60 dBFS.
    std::vector<float> in(32000, 0.0f);
    for (std::size_t i = 100; i < in.size(); ++i) in[i] = i < 112 ? 0.0011f : 0.016f;
    FinishSettings s = settings();
    s.fade_in_seconds = 0.005;
    s.highpass_hz = 0.0;
    const std::vector<float> out = finish_recording(in, kRate, s);
    const auto faults = recording_faults(out, kRate);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_LT(std::abs(out[12]), 0.016f * 0.9f);  // still faded at the step
}

TEST(FinishRecording, KeepsASoftAttackAsItIs) {
    const std::vector<float> in = source(800, 0.5, 0.2);  // rises over 200 ms
    FinishSettings s = settings();
    s.highpass_hz = 0.0;
    const std::vector<float> out = finish_recording(in, kRate, s);
    const auto faults = recording_faults(out, kRate);
    EXPECT_TRUE(faults.empty()) << faults.front();
    // No fade: the first kept sample is the source's first at or above -60 dBFS.
    std::size_t first = 0;
    while (std::abs(in[first]) < 0.001f) ++first;
    EXPECT_NEAR(out[0], in[first], 1e-6f);
    EXPECT_NEAR(out[100], in[first + 100], 1e-4f);
}

TEST(ZeroPhaseHighpass, RemovesDcWithoutDelayingTheTone) {
    std::vector<double> x(64000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.25 + std::sin(2.0 * std::numbers::pi * 110.0 * static_cast<double>(i) / kRate);
    zero_phase_highpass(x, kRate, 10.0);
    // Away from the ends (where the filter settles), the offset is gone and the tone
    // unchanged in phase and level.
    for (std::size_t i = 16000; i < 48000; ++i) {
        const double tone =
            std::sin(2.0 * std::numbers::pi * 110.0 * static_cast<double>(i) / kRate);
        ASSERT_NEAR(x[i], tone, 0.002) << i;
    }
}

}  // namespace
}  // namespace daxen
