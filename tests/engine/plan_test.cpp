// Build-wide choices: tempo, loop length, and the order of the draws that follow.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "compose/plan.hpp"
#include "fixture_bank.hpp"

namespace daxen {
namespace {

// Exercises plan_beat together with choose_tempo and loop_frames, the two calculations that can be
// tested alone. A plan is a function of sound index, beat number, host tempo and sample rate, so
// the tests compare floats exactly. The central helper seeds a second Rng from the same key,
// repeats the draws one by one and compares each plan field. Adding, dropping or moving a draw in
// plan_beat therefore shifts the later fields and fails here.
TEST(Plan, HostTempoIsClampedButNotRounded) {
    const Style& soul = styles[0];
    struct Case {
        float host;
        float tempo;
    };
    // With the draw at 0.99 the style alone would give 83 + 8 * 0.99 = 90.92, rounded to 91. No
    // case expects 91, so a host tempo that was ignored would show.
    for (const Case c :
         {Case{200.0f, 180.0f}, Case{45.5f, 60.0f}, Case{97.3f, 97.3f}, Case{40.0f, 60.0f}}) {
        EXPECT_EQ(choose_tempo(soul, c.host, 0.99f), c.tempo) << c.host;
    }
}

TEST(Plan, StyleTempoIsRoundedHalfAwayFromZero) {
    // 83 + 8 * 0.7112974 = 88.69 -> 89; 83 + 8 * 0.6875 = 88.5 -> 89 (not to even).
    EXPECT_EQ(choose_tempo(styles[0], std::nullopt, 0.7112973928451538f), 89.0f);
    EXPECT_EQ(choose_tempo(styles[0], std::nullopt, 0.6875f), 89.0f);
    // Sound 0, beat 1 has 0.71129739 as its first uniform draw, the value used above, so the whole
    // build must also reach 89.
    const PlannedBuild b = plan_beat(test::fixture_bank(), 0, 1, std::nullopt, 44100.0f);
    EXPECT_EQ(b.plan.tempo, 89.0f);
}

TEST(Plan, NonPositiveOrNanHostTempoFallsBackToTheStyle) {
    // Clamping would turn 0 and -120 into 60, so 89 shows that these values count as no host tempo
    // at all.
    for (const float bad : {0.0f, -120.0f, std::nanf("")}) {
        const PlannedBuild b = plan_beat(test::fixture_bank(), 0, 1, bad, 8000.0f);
        EXPECT_EQ(b.plan.tempo, 89.0f);
    }
}

TEST(Plan, LoopLengthIsNinetySixBeats) {
    struct Case {
        float tempo;
        float rate;
        std::uint64_t frames;
    };
    // Frames are 96 * 60 / tempo * rate: at 180 BPM that is 32 s, times 48000 gives 1536000. The
    // 97.3 case is not a whole number and expects the nearest frame; a rate of 0 gives 0 frames.
    const Case cases[] = {{180, 48000, 1536000}, {60, 44100, 4233600},    {120, 44100, 2116800},
                          {90, 48000, 3072000},  {97.3f, 48000, 2841521}, {120, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(loop_frames(c.tempo, c.rate), c.frames) << c.tempo << " BPM at " << c.rate;
    }
}

// Replays the draws of a plan by hand and checks the plan and the Mixer's stream agree.
void expect_draw_order(std::uint64_t sound_index, std::int32_t beat, bool takes_harmony_draw) {
    SCOPED_TRACE(sound_index);
    const Bank& bank = test::fixture_bank();
    const PlannedBuild b = plan_beat(bank, sound_index, beat, std::nullopt, 8000.0f);
    const Style& style = styles[sound_index % 7];
    const StyleKind kind = style_kind(style.id);

    Rng r = Rng::seeded(sound_index, static_cast<std::uint32_t>(beat));
    // The value is discarded, but the draw must be made or each later comparison would be one step
    // off.
    r.uniform();  // tempo
    // The + 1 makes transpose_max reachable, since pick(n) returns 0 to n - 1.
    EXPECT_EQ(b.plan.transpose,
              style.transpose_min + static_cast<std::int32_t>(r.pick(static_cast<std::uint64_t>(
                                        style.transpose_max - style.transpose_min + 1))));
    const auto rows = progression_choices(kind);
    EXPECT_EQ(b.plan.progression, progressions[rows[r.pick(rows.size())]]);
    if (takes_harmony_draw) {
        EXPECT_EQ(b.plan.slow_harmony, r.uniform() < 0.25f);
    } else {
        EXPECT_FALSE(b.plan.slow_harmony);
    }
    EXPECT_EQ(b.plan.kick_variant, r.coin());
    EXPECT_EQ(b.plan.snare_variant, r.coin());
    const auto patterns = kick_patterns(kind);
    // Comparing data pointers demands the same table row, not merely a pattern with equal
    // contents.
    EXPECT_EQ(b.plan.kick_pattern.data(), patterns[r.pick(patterns.size())].data());
    EXPECT_EQ(b.plan.ghost_draw, r.uniform());
    EXPECT_EQ(b.plan.hat_draw, r.uniform());
    const std::uint64_t s = r.pick(9);
    for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(b.plan.chop_sequence[i], (s + i) % 9);
    // The first three chops are neighbours modulo 9, so s = 7 gives 7, 8, 0. The fourth either
    // continues to 1 or costs one more draw, so the number of draws depends on this branch.
    const std::uint64_t last = r.uniform() >= 0.5f ? (s + 3) % 9 : r.pick(9);
    EXPECT_EQ(b.plan.chop_sequence[3], last);
    EXPECT_EQ(b.plan.chop_gate_draw, r.uniform());
    // Equal states prove that plan_beat made no extra draw after the last field, which the field
    // checks alone would miss.
    EXPECT_EQ(b.writer.rng.state, r.state);
}

TEST(Plan, DrawsComeInFixedOrderAndColdAndIndustrialSkipTheHarmonyDraw) {
    for (std::int32_t beat : {1, 2, 3, 500, 9999}) {
        SCOPED_TRACE(beat);
        for (std::uint64_t s : {0u, 1u, 2u, 4u, 6u}) expect_draw_order(s, beat, true);
        expect_draw_order(3, beat, false);
        expect_draw_order(5, beat, false);
    }
}

TEST(Plan, ScoreStartsEmptyWithTheLoopLengthAndStyle) {
    const PlannedBuild b = plan_beat(test::fixture_bank(), 2, 10, 120.0f, 44100.0f);
    // 96 beats of 0.5 s last 48 s, and 48 * 44100 = 2116800. Plan, writer and score each hold this
    // length and must agree.
    EXPECT_EQ(b.plan.frames, 2116800u);
    EXPECT_EQ(b.writer.frames, 2116800u);
    EXPECT_EQ(b.plan.beat_seconds, 0.5f);
    EXPECT_EQ(b.writer.swing, 0.51f);
    const Score& s = b.writer.score;
    EXPECT_EQ(s.frames, 2116800u);
    EXPECT_EQ(s.sample_rate, 44100.0f);
    EXPECT_EQ(s.tempo, 120.0f);
    EXPECT_EQ(s.beat_seconds, 0.5f);
    EXPECT_EQ(s.style_id, "stadium");
    EXPECT_EQ(s.stereo_width, 0.6f);
    EXPECT_TRUE(s.events.empty());
    EXPECT_TRUE(s.kick_frames.empty());
}

TEST(Plan, WithoutChopsTheSequenceIsAllZero) {
    const Bank bank = test::fixture_bank_without("chop");
    for (std::int32_t beat = 1; beat <= 20; ++beat) {
        const PlannedBuild b = plan_beat(bank, 0, beat, std::nullopt, 8000.0f);
        // With nine chops the first three entries always differ, so four zeros can't come up by
        // chance.
        EXPECT_EQ(b.plan.chop_sequence, (std::array<std::uint64_t, 4>{0, 0, 0, 0}));
    }
}

}  // namespace
}  // namespace daxen
