// The send reverb's delays and impulse timing, the reverb return, and the stem filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fixture.hpp"
#include "math/kernels.hpp"
#include "math/subnormal.hpp"
#include "render/channel_reverb.hpp"
#include "render/effects.hpp"
#include "render/filter_bank.hpp"
#include "render/reverb_layout.hpp"

namespace daxen {
namespace {

// Checks the send reverb, its return into the music stem and the stem filters. A plain model runs
// eight combs and two allpasses one frame at a time; the optimised reverb, whole or as separate
// comb and allpass blocks, must reproduce its output exactly from the same seeded noise. Other
// tests use impulses, silence or a constant, where arrival frame, decay or final level can be
// worked out by hand. Buffers are interleaved stereo: value 2 * i + c is frame i of channel c.
std::vector<float> noise(std::size_t size, std::uint32_t seed) {
    Rng rng{seed};
    std::vector<float> out(size);
    for (float& v : out) v = rng.uniform() - 0.5f;
    return out;
}

// The reverb written frame by frame as plainly as possible, to hold the optimised one to.
std::vector<float> plain_reverb(const std::vector<float>& send, float rate, float t60,
                                float damping) {
    const std::size_t frames = send.size() / 2;
    std::vector<float> out(send.size(), 0.0f);
    for (std::size_t c = 0; c < 2; ++c) {
        const ReverbLayout layout = reverb_layout(rate, c);
        std::vector<std::vector<float>> lines;
        std::vector<float> fb;
        for (const std::uint64_t d : layout.combs) {
            lines.emplace_back(d, 0.0f);
            // Each trip round a line of d frames must lose 60 dB * (d / rate) / t60. For 1309
            // frames at 44100 Hz and a T60 of 1.5 s the exponent is -0.0594, a gain of about
            // 0.872. Results are compared exactly, so regrouping these operations could fail the
            // test by a last bit.
            fb.push_back(math::exp10(((-3.0f * static_cast<float>(d)) / rate) / t60));
        }
        std::vector<std::size_t> index(8, 0);
        std::vector<float> s(8, 0.0f);
        std::vector<float> a1(layout.allpass1, 0.0f);
        std::vector<float> a2(layout.allpass2, 0.0f);
        std::size_t j1 = 0;
        std::size_t j2 = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            // The test on i comes first because i - pre_delay is unsigned and would wrap round
            // during the pre-delay.
            const float x = i < layout.pre_delay ? 0.0f : send[2 * (i - layout.pre_delay) + c];
            float acc = 0.0f;
            for (std::size_t k = 0; k < 8; ++k) {
                // Read before the slot is overwritten below, so a value written at frame i comes
                // back at i + d, which makes the line's length its delay.
                const float y = lines[k][index[k]];
                // One-pole low-pass inside the loop: s covers the fraction damping of its distance
                // to y, so high frequencies die away sooner than low ones.
                s[k] = math::flush_subnormal(s[k] + (y - s[k]) * damping);
                lines[k][index[k]] = math::flush_subnormal(s[k] * fb[k] + x);
                index[k] = (index[k] + 1) % lines[k].size();
                // The sum takes y, not the filtered s or the new input x, so nothing is heard
                // before the shortest comb has gone round once.
                acc = acc + y;
            }
            acc = acc * 0.18f;
            float b = a1[j1];
            float v = acc + 0.6f * b;
            // Only the stored value is flushed; the output below uses v as computed.
            a1[j1] = math::flush_subnormal(v);
            j1 = (j1 + 1) % a1.size();
            // Part of the input passes in the same frame with gain -0.6, so the allpasses add no
            // delay to the first arrival. A unit value out of the combs becomes 0.18, then -0.108,
            // then 0.0648 after the second allpass.
            const float o = b - 0.6f * v;
            b = a2[j2];
            v = o + 0.6f * b;
            a2[j2] = math::flush_subnormal(v);
            j2 = (j2 + 1) % a2.size();
            out[2 * i + c] = b - 0.6f * v;
        }
    }
    return out;
}

TEST(ReverbLayout, DelayLengthsInFrames) {
    const ReverbLayout left44 = reverb_layout(44100.0f, 0);
    // Fractions of a frame are dropped: 41.1 ms at 44100 Hz is 1812.51 frames and counts as 1812.
    EXPECT_EQ(left44.combs,
              (std::array<std::uint64_t, 8>{1309, 1636, 1812, 1927, 1380, 1530, 2041, 2200}));
    EXPECT_EQ(left44.allpass1, 224u);
    EXPECT_EQ(left44.allpass2, 74u);
    EXPECT_EQ(left44.pre_delay, 793u);

    // The right channel adds 0.9 ms, rounded in single precision: 37.1 and 41.1 ms at 48000 Hz.
    const ReverbLayout right48 = reverb_layout(48000.0f, 1);
    // 38.0 ms is exactly 1824 frames, so a sum that came out slightly low would be cut to 1823.
    EXPECT_EQ(right48.combs[1], 1824u);
    EXPECT_EQ(right48.combs[2], 2016u);
}

TEST(Reverb, SilenceInSilenceOut) {
    // Longer than the pre-delay and the longest left line together, 793 + 2200 frames, so the
    // lines are read back after wrapping.
    const std::vector<float> send(2 * 20000, 0.0f);
    for (const char* style : {"soul", "cold", "industrial", "unknown"}) {
        const std::vector<float> out = reverb(send, 44100.0f, style);
        ASSERT_EQ(out.size(), send.size());
        // first_nonzero gives the size when every value is zero.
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
        // The right channel's first comb is 0.9 ms longer: 30.6 ms is 1349.46 frames, cut to 1349.
        // The impulse is therefore due at frame 3102 on the left and 3142 on the right.
        EXPECT_EQ(expected, channel == 0 ? 1000u + 793u + 1309u : 1000u + 793u + 1349u);
        const auto wet = test::channel_of(out, channel);
        EXPECT_EQ(test::first_nonzero(wet), expected);
    }
}

TEST(Reverb, MatchesThePlainFrameByFrameReverb) {
    // Odd frame counts and a low rate put line wraps and the pre-delay end at awkward places.
    struct Case {
        float rate;
        std::size_t frames;
        const char* style;
        float t60;
        float damping;
    };
    // The optimised reverb is given the style's name and the model its numbers, so changing a
    // style's T60 or damping means changing this table too.
    const Case cases[] = {{8000.0f, 9001, "industrial", 0.8f, 0.6f},
                          {44100.0f, 30003, "cold", 3.2f, 0.35f},
                          {48000.0f, 20000, "soul", 1.5f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.style);
        std::vector<float> send = noise(2 * c.frames, 11u);
        // With 9001 frames the zeros start at value 9001, the right channel of frame 4500, so the
        // right side falls silent one frame before the left.
        for (std::size_t i = send.size() / 2; i < send.size(); ++i) send[i] = 0.0f;  // a tail
        const std::vector<float> plain = plain_reverb(send, c.rate, c.t60, c.damping);
        EXPECT_EQ(reverb(send, c.rate, c.style), plain);
        // Each channel on its own in uneven blocks, the allpasses a block behind the combs, as
        // a parallel build runs them.
        std::vector<float> blocks = send;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            ChannelReverb r(c.rate, ch, c.style, c.frames);
            // Both stages work in place on every second value, starting at the channel's own first
            // one.
            float* values = blocks.data() + ch;
            std::size_t combed = 0;
            std::size_t done = 0;
            // Block sizes run 1, 4, 13, 40 and so on. The first pass combs frame 0 and gives the
            // allpasses nothing; the second combs frames 1 to 4 while the allpasses take frame 0.
            for (std::size_t n = 1; done < c.frames; n = n * 3 + 1) {
                const std::size_t next = std::min(c.frames, combed + n);
                r.combs(values + 2 * combed, next - combed);
                r.allpasses(values + 2 * done, combed - done);
                done = combed;
                combed = next;
                // The combs have finished, so the allpasses catch up on the last block, and done
                // reaching c.frames ends the loop.
                if (combed == c.frames) {
                    r.allpasses(values + 2 * done, combed - done);
                    done = combed;
                }
            }
        }
        EXPECT_EQ(blocks, plain);
    }
}

bool has_subnormal(const std::vector<float>& v) {
    return std::any_of(v.begin(), v.end(),
                       [](float x) { return std::fpclassify(x) == FP_SUBNORMAL; });
}

// A decaying tail would settle on subnormal values that never reach zero; the state is
// flushed instead, so the tail ends in exact zeros.
TEST(Reverb, TailEndsInZeros) {
    // 25 s at 8000 Hz is about 31 times the 0.8 s T60, some 1875 dB of decay, while the smallest
    // normal float lies only about 760 dB below 1.
    std::vector<float> send(2 * 200000, 0.0f);
    send[0] = 1.0f;
    send[1] = 1.0f;
    const std::vector<float> out = reverb(send, 8000.0f, "industrial");
    // The last 1000 frames span more than two trips round the longest line, about 400 frames at
    // this rate, so a value still circulating would show up.
    EXPECT_TRUE(std::all_of(out.end() - 2000, out.end(), [](float x) { return x == 0.0f; }));
}

TEST(FilterStem, TailEndsInZerosWithoutSubnormals) {
    std::vector<float> buffer(2 * 200000, 0.0f);
    // Opposite signs make one tail approach zero from above and the other from below.
    buffer[0] = 1.0f;
    buffer[1] = -1.0f;
    filter_stem(buffer, 8000.0f, 130.0f, 2000.0f);
    EXPECT_FALSE(has_subnormal(buffer));
    EXPECT_TRUE(std::all_of(buffer.end() - 2000, buffer.end(), [](float x) { return x == 0.0f; }));
}

TEST(Reverb, TailDecaysFasterForShorterStyles) {
    // Energy left after one second: industrial (T60 0.8 s) rings shorter than cold (3.2 s).
    std::vector<float> send(2 * 96000, 0.0f);
    send[0] = 1.0f;
    send[1] = 1.0f;
    auto late_energy = [&](const char* style) {
        const std::vector<float> out = reverb(send, 48000.0f, style);
        double e = 0.0;
        // Starts at value 2 * 48000, the left channel at one second, and sums both channels.
        for (std::size_t i = 2 * 48000; i < out.size(); ++i) e += out[i] * out[i];
        return e;
    };
    const double industrial = late_energy("industrial");
    const double gospel = late_energy("gospel");
    const double cold = late_energy("cold");
    // Keeps the comparisons below from passing on a silent output. After one second industrial is
    // about 75 dB down and cold about 19 dB.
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
    EXPECT_TRUE(m.send.empty());  // released once added

    // A new mixer is needed because the first one's send is gone. Its impulse at frame 10 is first
    // due back at 10 + 793 + 1309 = 2112, well inside the 10000 frames.
    Mixer sent = test::make_mixer(fx.bank, 10000, 44100.0f);
    sent.stems[kMusic][123] = 0.25f;
    sent.send[2 * 10] = 1.0f;
    add_reverb_return(sent, "soul");
    EXPECT_NE(sent.stems[kMusic], before);
    for (const std::size_t other : {kDrums, kBass, kVoice}) {
        EXPECT_EQ(test::first_nonzero(sent.stems[other]), sent.stems[other].size());
    }
}

TEST(FilterStem, OpenSettingsLeaveTheBufferAlone) {
    std::vector<float> buffer = test::stereo(test::sine(1000.0, 44100.0, 2000));
    buffer.push_back(0.5f);  // an unpaired last value
    const std::vector<float> before = buffer;
    filter_stem(buffer, 44100.0f, 0.0f, 20000.0f);  // 20000 >= 0.45 * 44100
    EXPECT_EQ(buffer, before);
    // 12000 Hz is below the 19845 Hz limit, so now both cuts act.
    filter_stem(buffer, 44100.0f, 28.0f, 12000.0f);
    EXPECT_NE(buffer, before);
    EXPECT_EQ(buffer.back(), before.back());  // the unpaired last value is not filtered
}

TEST(FilterStem, LowCutRemovesDc) {
    std::vector<float> buffer(2 * 44100, 0.5f);
    // The high cut is above 0.45 * rate and drops out, leaving the low cut alone. At 28 Hz its
    // time constant is about 5.7 ms, so one second is ample for the constant to fade.
    filter_stem(buffer, 44100.0f, 28.0f, 20000.0f);
    EXPECT_LT(buffer[2], 0.5f);
    EXPECT_LT(std::fabs(buffer[buffer.size() - 2]), 1e-4f);
    EXPECT_LT(std::fabs(buffer[buffer.size() - 1]), 1e-4f);
}

TEST(FilterStems, SamePassGivesTheResultOfEachFilterAlone) {
    // Rates where the high cuts are in use (48000) and where some are left out (8000, 32000).
    for (const float rate : {8000.0f, 32000.0f, 48000.0f}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        // High cuts at or above 0.45 * rate are left out: at 8000 Hz (3600) all four, which leaves
        // the second job nothing to do; at 32000 Hz (14400) only the 18000 one; at 48000 Hz
        // (21600) none.
        const float cuts[4][2] = {
            {28.0f, 18000.0f}, {0.0f, 5000.0f}, {130.0f, 7000.0f}, {170.0f, 14000.0f}};
        std::array<std::vector<float>, 4> together;
        std::array<std::vector<float>, 4> alone;
        std::array<StemCut, 4> jobs;
        for (std::size_t k = 0; k < 4; ++k) {
            // A seed for each buffer makes mixed-up jobs visible, and the odd size leaves an
            // unpaired last value.
            together[k] = noise(2 * 5000 + 1, static_cast<std::uint32_t>(k + 1));
            alone[k] = together[k];
            filter_stem(alone[k], rate, cuts[k][0], cuts[k][1]);
            jobs[k] = {together[k], cuts[k][0], cuts[k][1]};
        }
        filter_stems(jobs, rate);
        EXPECT_EQ(together, alone);
    }
}

TEST(FilterStem, HighCutAttenuatesHighFrequencies) {
    auto filtered_peak = [](double hz) {
        std::vector<float> buffer = test::stereo(test::sine(hz, 44100.0, 8000, 1.0));
        filter_stem(buffer, 44100.0f, 0.0f, 1000.0f);
        float p = 0.0f;
        // Skips the first half, where the filter is still settling from its start. The 4000 frames
        // left hold about nine periods at 100 Hz, enough to catch the peak.
        for (std::size_t i = buffer.size() / 2; i < buffer.size(); ++i) {
            p = std::max(p, std::fabs(buffer[i]));
        }
        return p;
    };
    // One pole: about -3 dB at the cutoff, about -20 dB a decade above.
    EXPECT_NEAR(filtered_peak(100.0), 1.0f, 0.02f);
    // An ideal one-pole gives 1 / sqrt(1 + 10 * 10), about 0.0995; the tolerance leaves room for
    // the digital filter's departure from it near the top of the band.
    EXPECT_NEAR(filtered_peak(10000.0), 0.1f, 0.03f);
}

}  // namespace
}  // namespace daxen
