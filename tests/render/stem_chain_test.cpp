// The stem chain: saturation, loudness with its gate, ducking, widening, edge fades, whole chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fixture.hpp"
#include "render/effects.hpp"

namespace daxen {
namespace {

double rms_db(std::span<const float> x) {
    double sum = 0.0;
    for (const float v : x) sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(sum / static_cast<double>(x.size()));
}

TEST(Saturate, TanhWithMakeUpGain) {
    std::vector<float> x = {1.0f, -1.0f, 0.0f, 0.1f};
    saturate(x, 1.5f);
    EXPECT_NEAR(x[0], 0.668f, 5e-4f);
    EXPECT_EQ(x[1], -x[0]);
    EXPECT_EQ(x[2], 0.0f);
    // Small values keep roughly drive^0.25 of their level.
    EXPECT_NEAR(x[3], 0.1f * std::pow(1.5f, 0.25f), 1e-3f);
}

TEST(NormalizeLoudness, GatedBlockLevels) {
    constexpr std::size_t kBlock = 8820;
    struct Case {
        const char* what;
        std::vector<float> buffer;
        float target_db;
        std::size_t probe;  // index whose value is checked
        float expected;
    };
    std::vector<float> one_loud(10 * kBlock, 0.001f);
    for (std::size_t i = 3 * kBlock; i < 4 * kBlock; ++i) one_loud[i] = 0.1f;
    std::vector<float> loud_tail(kBlock + 10, 0.0f);
    for (std::size_t i = kBlock; i < loud_tail.size(); ++i) loud_tail[i] = 0.5f;

    const std::vector<Case> cases = {
        {"below the gate", std::vector<float>(3 * kBlock, 0.001f), -10.0f, 5, 0.001f},
        {"at the target", std::vector<float>(3 * kBlock, 0.1f), -20.0f, 5, 0.1f},
        {"raised to -16 dB", std::vector<float>(3 * kBlock, 0.1f), -16.0f, 5, 0.158489f},
        // Only the loud block counts: it lands on the target, the quiet ones keep their ratio.
        {"one loud block", one_loud, -14.0f, 3 * kBlock, 0.199526f},
        {"quiet around it", one_loud, -14.0f, 0, 0.00199526f},
        // The short last block is averaged over its own values.
        {"short last block", loud_tail, -12.0f, kBlock + 1, 0.251189f},
        {"empty", {}, -20.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> buffer = c.buffer;
        normalize_loudness(buffer, c.target_db);
        if (buffer.empty()) continue;
        EXPECT_NEAR(buffer[c.probe], c.expected, 1e-5f * c.expected + 1e-9f);
    }
    // A stem at its target is left exactly as it is.
    std::vector<float> at_target(3 * kBlock, 0.1f);
    normalize_loudness(at_target, -20.0f);
    EXPECT_EQ(at_target, std::vector<float>(3 * kBlock, 0.1f));
}

TEST(Duck, DipsKeepTheLowerValue) {
    constexpr std::uint64_t kFrames = 400;
    constexpr float kRate = 1000.0f;  // 140 frames of recovery per kick
    std::vector<float> music(2 * kFrames, 1.0f);
    std::vector<float> voice(2 * kFrames, 2.0f);
    // Out of order on purpose, plus one kick past the loop end.
    const std::vector<std::uint64_t> kicks = {110, 100, 350, 900};
    duck(kicks, 0.5f, music, voice, kFrames, kRate);

    auto ramp = [](std::uint64_t i) {
        return 1.0f - (1.0f - static_cast<float>(i) / 140.0f) * 0.5f;
    };
    const struct {
        std::uint64_t frame;
        float gain;
    } probes[] = {
        {99, 1.0f},       {100, 0.5f}, {109, ramp(9)}, {110, 0.5f}, {120, ramp(10)},
        {249, ramp(139)}, {250, 1.0f}, {349, 1.0f},    {350, 0.5f}, {399, ramp(49)},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << "frame " << p.frame);
        EXPECT_EQ(music[2 * p.frame], p.gain);
        EXPECT_EQ(music[2 * p.frame + 1], p.gain);
        EXPECT_EQ(voice[2 * p.frame], 2.0f * p.gain);
    }

    std::vector<float> untouched(2 * kFrames, 0.3f);
    std::vector<float> also(2 * kFrames, 0.3f);
    duck({}, 0.5f, untouched, also, kFrames, kRate);
    EXPECT_EQ(untouched, std::vector<float>(2 * kFrames, 0.3f));
}

TEST(Widen, ScalesTheSideSignalOnly) {
    std::vector<float> stereo = {0.3f, -0.7f, 0.25f, 0.125f, 1.0f, 0.0f};
    std::vector<float> same = stereo;
    widen(same, 1.0f);
    for (std::size_t i = 0; i < stereo.size(); ++i) EXPECT_NEAR(same[i], stereo[i], 1e-7f);

    std::vector<float> mono = test::stereo(test::sine(440.0, 44100.0, 500));
    const std::vector<float> before = mono;
    widen(mono, 1.6f);
    EXPECT_EQ(mono, before);

    std::vector<float> hard_left = {1.0f, 0.0f};
    widen(hard_left, 2.0f);
    EXPECT_EQ(hard_left, (std::vector<float>{1.5f, -0.5f}));
}

TEST(FadeEdges, FourMillisecondRampsAtBothEnds) {
    constexpr std::uint64_t kFrames = 1000;
    std::vector<float> x(2 * kFrames, 1.0f);
    fade_edges(x, kFrames, 44100.0f);  // 176 frames
    const struct {
        std::uint64_t frame;
        float gain;
    } probes[] = {{0, 0.0f},   {88, 0.5f},  {175, 175.0f / 176.0f},
                  {176, 1.0f}, {823, 1.0f}, {824, 175.0f / 176.0f},
                  {911, 0.5f}, {999, 0.0f}};
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << "frame " << p.frame);
        EXPECT_EQ(x[2 * p.frame], p.gain);
        EXPECT_EQ(x[2 * p.frame + 1], p.gain);
    }
}

TEST(ProcessStems, EmptyLoopStaysEmpty) {
    test::FixtureBank fx;
    Mixer m = test::make_mixer(fx.bank, 0, 0.0f);
    const std::vector<std::uint64_t> kicks = {0, 5};
    add_reverb_return(m, "soul");
    process_stems(m, "soul", 0.55f, kicks);
    for (const auto& stem : m.stems) EXPECT_TRUE(stem.empty());
}

TEST(ProcessStems, StemsLandNearTheirTargetsAndLoopCleanly) {
    test::FixtureBank fx;
    constexpr std::uint64_t kFrames = 44100;
    Mixer m = test::make_mixer(fx.bank, kFrames, 44100.0f);
    Rng noise{777u};
    for (auto& stem : m.stems) {
        for (float& v : stem) v = noise.uniform() - 0.5f;
    }
    // Music is mono, so widening leaves its level alone.
    auto& music = m.stems[kMusic];
    for (std::size_t f = 0; f < kFrames; ++f) music[2 * f + 1] = music[2 * f];
    const std::vector<std::uint64_t> kicks = {0, 22050};
    process_stems(m, "maximal", 0.9f, kicks);

    // Drums and Bass are neither ducked nor widened: they end near -16 and -19 dB.
    EXPECT_NEAR(rms_db(m.stems[kDrums]), -16.0, 0.3);
    EXPECT_NEAR(rms_db(m.stems[kBass]), -19.0, 0.3);
    // Music is ducked under the two kicks, so it ends a little below its -20 dB.
    EXPECT_LT(rms_db(m.stems[kMusic]), -20.1);
    EXPECT_GT(rms_db(m.stems[kMusic]), -21.0);
    for (const auto& stem : m.stems) {
        EXPECT_EQ(stem[0], 0.0f);
        EXPECT_EQ(stem[1], 0.0f);
        EXPECT_EQ(stem[2 * kFrames - 2], 0.0f);
        EXPECT_EQ(stem[2 * kFrames - 1], 0.0f);
    }
}

}  // namespace
}  // namespace daxen
