// The send reverb's delays and impulse timing, the reverb return, and the stem filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fixture.hpp"
#include "render/effects.hpp"
#include "render/reverb_layout.hpp"

namespace daxen {
namespace {

TEST(ReverbLayout, DelayLengthsInFrames) {
    const ReverbLayout left44 = reverb_layout(44100.0f, 0);
    EXPECT_EQ(left44.combs,
              (std::array<std::uint64_t, 8>{1309, 1636, 1812, 1927, 1380, 1530, 2041, 2200}));
    EXPECT_EQ(left44.allpass1, 224u);
    EXPECT_EQ(left44.allpass2, 74u);
    EXPECT_EQ(left44.pre_delay, 793u);

    // The right channel adds 0.9 ms, rounded in single precision: 37.1 and 41.1 ms at 48000 Hz.
    const ReverbLayout right48 = reverb_layout(48000.0f, 1);
    EXPECT_EQ(right48.combs[1], 1824u);
    EXPECT_EQ(right48.combs[2], 2016u);
}

TEST(Reverb, SilenceInSilenceOut) {
    const std::vector<float> send(2 * 20000, 0.0f);
    for (const char* style : {"soul", "cold", "industrial", "unknown"}) {
        const std::vector<float> out = reverb(send, 44100.0f, style);
        ASSERT_EQ(out.size(), send.size());
        EXPECT_EQ(test::first_nonzero(out), out.size()) << style;
    }
    EXPECT_TRUE(reverb(std::vector<float>{}, 44100.0f, "soul").empty());
}

TEST(Reverb, ImpulseArrivesAfterPreDelayAndShortestComb) {
    constexpr std::uint64_t kAt = 1000;
    std::vector<float> send(2 * 8000, 0.0f);
    send[2 * kAt] = 1.0f;
    send[2 * kAt + 1] = 1.0f;
    const std::vector<float> out = reverb(send, 44100.0f, "gospel");
    for (const std::size_t channel : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        const ReverbLayout layout = reverb_layout(44100.0f, channel);
        const std::uint64_t expected = kAt + layout.pre_delay + layout.combs[0];
        EXPECT_EQ(expected, channel == 0 ? 1000u + 793u + 1309u : 1000u + 793u + 1349u);
        const auto wet = test::channel_of(out, channel);
        EXPECT_EQ(test::first_nonzero(wet), expected);
    }
}

TEST(Reverb, TailDecaysFasterForShorterStyles) {
    // Energy left after one second: industrial (T60 0.8 s) rings shorter than cold (3.2 s).
    std::vector<float> send(2 * 96000, 0.0f);
    send[0] = 1.0f;
    send[1] = 1.0f;
    auto late_energy = [&](const char* style) {
        const std::vector<float> out = reverb(send, 48000.0f, style);
        double e = 0.0;
        for (std::size_t i = 2 * 48000; i < out.size(); ++i) e += out[i] * out[i];
        return e;
    };
    const double industrial = late_energy("industrial");
    const double gospel = late_energy("gospel");
    const double cold = late_energy("cold");
    EXPECT_GT(industrial, 0.0);
    EXPECT_LT(industrial, gospel);
    EXPECT_LT(gospel, cold);
}

TEST(ReverbReturn, SilentSendLeavesMusicUnchanged) {
    test::FixtureBank fx;
    Mixer m = test::make_mixer(fx.bank, 10000, 44100.0f);
    m.stems[kMusic][123] = 0.25f;
    const std::vector<float> before = m.stems[kMusic];
    add_reverb_return(m, "soul");
    EXPECT_EQ(m.stems[kMusic], before);

    m.send[2 * 10] = 1.0f;
    add_reverb_return(m, "soul");
    EXPECT_NE(m.stems[kMusic], before);
    for (const std::size_t other : {kDrums, kBass, kVoice}) {
        EXPECT_EQ(test::first_nonzero(m.stems[other]), m.stems[other].size());
    }
}

TEST(FilterStem, OpenSettingsLeaveTheBufferAlone) {
    std::vector<float> buffer = test::stereo(test::sine(1000.0, 44100.0, 2000));
    buffer.push_back(0.5f);  // an unpaired last value
    const std::vector<float> before = buffer;
    filter_stem(buffer, 44100.0f, 0.0f, 20000.0f);  // 20000 >= 0.45 * 44100
    EXPECT_EQ(buffer, before);
    filter_stem(buffer, 44100.0f, 28.0f, 12000.0f);
    EXPECT_NE(buffer, before);
    EXPECT_EQ(buffer.back(), before.back());  // the unpaired last value is not filtered
}

TEST(FilterStem, LowCutRemovesDc) {
    std::vector<float> buffer(2 * 44100, 0.5f);
    filter_stem(buffer, 44100.0f, 28.0f, 20000.0f);
    EXPECT_LT(buffer[2], 0.5f);
    EXPECT_LT(std::fabs(buffer[buffer.size() - 2]), 1e-4f);
    EXPECT_LT(std::fabs(buffer[buffer.size() - 1]), 1e-4f);
}

TEST(FilterStem, HighCutAttenuatesHighFrequencies) {
    auto filtered_peak = [](double hz) {
        std::vector<float> buffer = test::stereo(test::sine(hz, 44100.0, 8000, 1.0));
        filter_stem(buffer, 44100.0f, 0.0f, 1000.0f);
        float p = 0.0f;
        for (std::size_t i = buffer.size() / 2; i < buffer.size(); ++i) {
            p = std::max(p, std::fabs(buffer[i]));
        }
        return p;
    };
    // One pole: about -3 dB at the cutoff, about -20 dB a decade above.
    EXPECT_NEAR(filtered_peak(100.0), 1.0f, 0.02f);
    EXPECT_NEAR(filtered_peak(10000.0), 0.1f, 0.03f);
}

}  // namespace
}  // namespace daxen
