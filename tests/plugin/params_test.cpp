// Parameter identities, value texts, typed entry, normalized mappings and gain smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "beat_params.hpp"
#include "param_text.hpp"

namespace daxen {
namespace {

// A lookup by id must return the very object that at() lists, so addresses are compared and an
// equal copy would fail.
TEST(BeatParams, ListsSixParametersInOrderWithDefaults) {
    BeatParams params;
    const char* ids[] = {"sound", "beat", "drums", "bass", "music", "voice"};
    const char* names[] = {"Sound", "Beat number", "Drums", "Bass", "Music", "Voice"};
    for (std::size_t i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(params.at(i).id(), ids[i]);
        EXPECT_EQ(params.at(i).name(), names[i]);
        EXPECT_EQ(params.find(ids[i]), &params.at(i));
    }
    EXPECT_EQ(params.sound.plain(), 0.0f);
    EXPECT_EQ(params.beat.plain(), 1.0f);
    // Beat number 1 is the bottom of the range, so it maps to normalized 0.
    EXPECT_EQ(params.beat.normalized(), 0.0f);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(params.stem_gain(k).plain(), 1.0f);
        EXPECT_EQ(params.stem_gain(k).max(), 1.9952624f);
        EXPECT_NEAR(params.stem_gain(k).normalized(), 0.88223517f, 1e-7f);
        EXPECT_EQ(params.stem_gain(k).text(1.0f), "0.0 dB");
    }
    // Lookup goes by id and heeds case: Drums is a display name, its id is drums.
    EXPECT_EQ(params.find("Drums"), nullptr);
}

TEST(ParamText, GainTexts) {
    const struct {
        float gain;
        const char* text;
    } cases[] = {
        {1.0f, "0.0"},        {0.0f, "-inf"},       {0.000009f, "-inf"},
        {1.9952624f, "6.0"},  {0.5011872f, "-6.0"}, {0.999f, "0.0"},  // never "-0.0"
        {0.00001f, "-100.0"}, {1.0116f, "0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(gain_text(c.gain), c.text) << c.gain;
    EXPECT_EQ(gain_param("Drums").text(1.9952624f), "6.0 dB");
    EXPECT_EQ(gain_param("Drums").text(0.0f, false), "-inf");
}

// Typed decibels become a gain: 3 gives 10^(3/20) = 1.4125. Entries at or below -100 mean silence,
// 12 dB is held to the +6 dB maximum, and the unit may be left out. A lone unit, a foreign unit or
// no number at all gives no value, not a default.
TEST(ParamText, TypedGainEntry) {
    const Param drums = gain_param("Drums");
    const struct {
        const char* text;
        std::optional<float> gain;
    } cases[] = {
        {"-inf", 0.0f},         {"-INF dB", 0.0f},
        {"-in", 0.0f},          {"-120", 0.0f},
        {"-100", 0.0f},         {"3", 1.4125376f},
        {"12 dB", 1.9952624f},  {"0 dB", 1.0f},
        {"-6.0dB", 0.5011872f}, {"+3", 1.4125376f},
        {"abc", std::nullopt},  {"", std::nullopt},
        {" dB", std::nullopt},  {"3 volts", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<float> got = drums.parse(c.text);
        // Presence is asserted first because reading an empty optional below would be undefined.
        ASSERT_EQ(got.has_value(), c.gain.has_value()) << c.text;
        if (c.gain) {
            EXPECT_FLOAT_EQ(*got, *c.gain) << c.text;
        }
    }
}

// Spaces around an entry are ignored. A sound must match a whole display name, case included, so
// soul finds nothing. A whole beat number outside 1 to 9999 is clamped, even one too large for 32
// bits, but a fraction or a bare sign is refused, not rounded.
TEST(ParamText, TypedSoundAndBeatEntry) {
    BeatParams params;
    const struct {
        const Param* param;
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {&params.sound, " Soul School ", 0.0f},
        {&params.sound, "Cold 808", 3.0f},
        {&params.sound, "soul", std::nullopt},
        {&params.sound, "cold 808", std::nullopt},
        {&params.beat, "0", 1.0f},
        {&params.beat, "10000", 9999.0f},
        {&params.beat, " 42 ", 42.0f},
        {&params.beat, "+7", 7.0f},
        {&params.beat, "-5", 1.0f},
        {&params.beat, "99999999999999", 9999.0f},
        {&params.beat, "4.5", std::nullopt},
        {&params.beat, "-", std::nullopt},
        {&params.beat, "x", std::nullopt},
    };
    for (const auto& c : cases) {
        // Comparing the optionals themselves covers refusals too, since two empty ones are equal.
        EXPECT_EQ(c.param->parse(c.text), c.value) << c.param->id() << " '" << c.text << "'";
    }
    EXPECT_EQ(params.sound.text(3.0f), "Cold 808");
    EXPECT_EQ(params.beat.text(42.0f), "42");
}

// The gain anchors lie on a power curve below the +6 dB maximum: every 6 dB down multiplies the
// normalized value by about 0.88224. So -6 dB, 12 dB below the top, gives 0.88224^2 = 0.77834, and
// -27 dB, 33 dB below, gives 0.88224^5.5 = 0.502.
TEST(ParamMapping, NormalizedAnchorsAndRoundTrips) {
    const Param gain = gain_param("Voice");
    const struct {
        float db;
        float normalized;
    } anchors[] = {{0.0f, 0.88224f}, {-6.0f, 0.77834f}, {-27.0f, 0.50201f}, {-60.0f, 0.25202f}};
    for (const auto& a : anchors) {
        const float g = db_to_gain(a.db);
        EXPECT_NEAR(gain.to_normalized(g), a.normalized, 0.000005f) << a.db;
        // The tolerance scales with the gain, because at -60 dB the gain is only 0.001 and a fixed
        // margin could hide a large relative error.
        EXPECT_NEAR(gain.to_plain(gain.to_normalized(g)), g, g * 1e-5f) << a.db;
    }
    // Values outside the range are clamped in both directions of the mapping.
    EXPECT_EQ(gain.to_normalized(5.0f), 1.0f);
    EXPECT_EQ(gain.to_normalized(-1.0f), 0.0f);
    EXPECT_EQ(gain.to_plain(1.0f), 1.9952624f);
    EXPECT_EQ(gain.to_plain(2.0f), 1.9952624f);

    BeatParams params;
    // The sounds run from 0 to 6, so index 3 sits at 3 / 6.
    EXPECT_EQ(params.sound.to_normalized(3.0f), 0.5f);
    EXPECT_EQ(params.sound.to_plain(0.58f), 3.0f);  // 3.48 rounds down
    EXPECT_EQ(params.sound.to_plain(0.25f), 2.0f);  // 1.5 rounds away from zero
    // Beats 1 to 9999 span 9998 steps, so 41 steps up from 1 is beat 42.
    EXPECT_EQ(params.beat.to_plain(41.0f / 9998.0f), 42.0f);
    EXPECT_EQ(params.beat.to_plain(1.0f), 9999.0f);

    params.beat.set_normalized(41.0f / 9998.0f);
    EXPECT_EQ(params.beat.plain_int(), 42);
    params.sound.set_plain(9.0f);
    EXPECT_EQ(params.sound.plain(), 6.0f);
    // NaN needs its own handling, as std::clamp would hand it back unchanged; it is stored as the
    // minimum.
    params.drums.set_plain(NAN);
    EXPECT_EQ(params.drums.plain(), 0.0f);
}

// Offsets count whole steps for beat and sound, but normalized distance for gains. Each offset
// replaces the one before: after -1e9, an offset of 5677 still gives 4322 + 5677 = 9999.
TEST(ParamModulation, OffsetsThePlayedValueWithinTheRangeAndLeavesTheStoredOne) {
    BeatParams params;
    params.beat.set_plain(4322.0f);
    params.sound.set_plain(5.0f);
    struct Case {
        Param& param;
        double offset;
        float played;
    };
    // The rows share their parameters and run in order; the NaN row relies on the zero offset set
    // just before it.
    const Case cases[] = {
        {params.beat, 1.0, 4323.0f},        {params.beat, -4321.0, 1.0f},
        {params.beat, -1e9, 1.0f},          {params.beat, 5677.0, 9999.0f},
        {params.beat, 0.4, 4322.0f},        {params.beat, 0.5, 4323.0f},
        {params.sound, 1.0, 6.0f},          {params.sound, 3.0, 6.0f},
        {params.sound, -5.0, 0.0f},         {params.drums, -1.0, 0.0f},
        {params.drums, 1.0, kMaxGain},      {params.drums, 0.0, 1.0f},
        {params.drums, std::nan(""), 1.0f},  // ignored: the last offset (0) stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        c.param.set_modulation(c.offset);
        EXPECT_EQ(c.param.modulated_plain(), c.played) << c.param.id();
    }
    EXPECT_EQ(params.beat.plain(), 4322.0f);
    EXPECT_EQ(params.sound.plain(), 5.0f);
    EXPECT_EQ(params.drums.plain(), 1.0f);
    // A gain modulated from its normalized value: -6 dB moved by the distance to 0 dB.
    params.bass.set_plain(db_to_gain(-6.0f));
    // The offset is 0.88224 - 0.77834 = 0.1039, which added to the stored position lands on 0 dB.
    params.bass.set_modulation(params.bass.default_normalized() - params.bass.normalized());
    EXPECT_NEAR(params.bass.modulated_plain(), 1.0f, 1e-5f);
}

// A ramp lasts 20 ms, here 44100 * 0.02 = 882 steps. begin() hands out a working ramp, and end()
// stores its progress for the next block.
TEST(GainSmoother, RampReachesTargetExactlyAfter882SamplesAt44100) {
    Param drums = gain_param("Drums");
    drums.jump_smoother();
    drums.set_plain(0.0f);
    GainSmoother::Ramp ramp = drums.smoother()->begin(44100.0f, drums.modulated_plain());
    float previous = 1.0f;
    for (int i = 1; i <= 882; ++i) {
        if (i == 400) {  // the host repeating the value does not restart the ramp
            drums.smoother()->end(ramp);
            drums.set_plain(0.0f);
            ramp = drums.smoother()->begin(44100.0f, drums.modulated_plain());
            // 399 steps are done when i is 400, so 882 - 399 = 483 remain.
            EXPECT_EQ(ramp.steps_left, 883 - i);
        }
        const float g = ramp.next();
        if (i < 882) {
            EXPECT_GT(g, 0.0f) << i;
            EXPECT_NEAR(previous - g, 1.0f / 882.0f, 1e-6f) << i;
        } else {
            // The last step must land on the target itself; adding 882 rounded steps could miss
            // zero slightly.
            EXPECT_EQ(g, 0.0f);
        }
        previous = g;
    }
    EXPECT_EQ(ramp.next(), 0.0f);
    EXPECT_TRUE(ramp.idle());
}

TEST(GainSmoother, NewTargetRampsOnFromWhereTheLastOneGotAcrossBlocks) {
    Param bass = gain_param("Bass");
    bass.set_plain(0.0f);
    GainSmoother* smoother = bass.smoother();
    GainSmoother::Ramp ramp = smoother->begin(48000.0f, bass.modulated_plain());  // 960 steps
    EXPECT_EQ(ramp.steps_left, 960);
    for (int i = 0; i < 480; ++i) ramp.next();
    // Without end() the 480 steps taken would be lost to the next begin().
    smoother->end(ramp);
    const float halfway = ramp.current;
    EXPECT_NEAR(halfway, 0.5f, 1e-4f);

    bass.set_plain(1.0f);
    ramp = smoother->begin(48000.0f, bass.modulated_plain());
    EXPECT_EQ(ramp.current, halfway);
    EXPECT_EQ(ramp.steps_left, 960);
    // A new target gets a full 960 steps whatever the distance, so this half-length move is half
    // as steep as the first ramp.
    EXPECT_EQ(ramp.step, (1.0f - halfway) / 960.0f);
    smoother->end(ramp);

    // Nothing pending: the next block carries on with the stored ramp.
    ramp = smoother->begin(48000.0f, bass.modulated_plain());
    EXPECT_EQ(ramp.steps_left, 960);

    bass.set_plain(0.25f);
    // The jump drops both the stored ramp and the pending target change, so the next block starts
    // settled at 0.25.
    bass.jump_smoother();
    ramp = smoother->begin(48000.0f, bass.modulated_plain());
    EXPECT_TRUE(ramp.idle());
    EXPECT_EQ(ramp.next(), 0.25f);

    EXPECT_EQ(GainSmoother::ramp_steps(44100.0f), 882);
    EXPECT_EQ(GainSmoother::ramp_steps(22050.0f), 441);
    // Zero and negative rates give no steps, never a negative count.
    EXPECT_EQ(GainSmoother::ramp_steps(0.0f), 0);
    EXPECT_EQ(GainSmoother::ramp_steps(-1.0f), 0);
}

// With no steps to divide the distance over, begin() must go straight to the target.
TEST(GainSmoother, ZeroStepsJumps) {
    Param music = gain_param("Music");
    music.set_plain(0.5f);
    GainSmoother::Ramp ramp = music.smoother()->begin(0.0f, music.modulated_plain());
    EXPECT_TRUE(ramp.idle());
    EXPECT_EQ(ramp.next(), 0.5f);
}

}  // namespace
}  // namespace daxen
