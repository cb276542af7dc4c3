// The bar plan: sections, harmony, bass register, voice-leading and the swung step grid.
#include <gtest/gtest.h>

#include <optional>

#include "compose/arrangement.hpp"
#include "fixture_bank.hpp"

namespace daxen {
namespace {

std::array<float, 4> notes_of(std::size_t chord_index, std::int32_t transpose) {
    std::array<float, 4> notes{};
    for (std::size_t k = 0; k < 4; ++k) {
        notes[k] = static_cast<float>(chords[chord_index].tones[k] + transpose + 64);
    }
    return notes;
}

TEST(VoiceLeading, Examples) {
    struct Case {
        Voicing previous;
        std::array<float, 4> chord_notes;
        Voicing expected;
    };
    const Case cases[] = {
        // Em7 from the opening voicing: every note stays.
        {kOpeningVoicing, notes_of(0, 0), {64, 67, 71}},
        // Two notes choose 76, so the chord's own notes are used, kept in table order.
        {{76, 76.5f, 80}, {73, 76, 80, 83}, {73, 64, 68}},
        // Ties keep the earlier candidate: 66 is 1 from both 65 and 67; 65 comes first.
        {{66, 69, 75}, {65, 67, 72, 76}, {65, 67, 76}},
        // A voicing averaging above 73 drops an octave.
        {{79, 83, 86}, {67, 71, 74, 77}, {67, 71, 74}},
        // A voicing starting below 55 rises an octave.
        {{50, 53, 57}, {50, 53, 57, 60}, {62, 65, 69}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lead_voicing(c.previous, c.chord_notes), c.expected)
            << c.previous[0] << " " << c.previous[1] << " " << c.previous[2];
    }
}

struct BarFixture : ::testing::Test {
    PlannedBuild build = plan_beat(test::fixture_bank(), 0, 1, 120.0f, 48000.0f);
};

TEST_F(BarFixture, SectionsAndFills) {
    for (std::uint64_t bar = 0; bar < kBars; ++bar) {
        const BarPlan b = plan_bar(build.plan, build.writer, bar, kOpeningVoicing);
        EXPECT_EQ(b.intro, bar <= 3) << bar;
        EXPECT_EQ(b.verse, bar >= 4 && bar <= 11) << bar;
        EXPECT_EQ(b.hook, bar >= 12 && bar <= 19) << bar;
        EXPECT_EQ(b.drums_on, bar >= 4 && bar <= 21) << bar;
        EXPECT_EQ(b.fill, bar == 3 || bar == 7 || bar == 15 || bar == 23) << bar;
        EXPECT_EQ(b.bar_start, bar * 96000) << bar;
    }
}

TEST_F(BarFixture, ChordsMoveEveryBarOrEveryTwoWithSlowHarmony) {
    BeatPlan& plan = build.plan;
    plan.progression = {4, 3, 0, 1};
    plan.transpose = 0;
    const std::size_t fast[] = {4, 3, 0, 1, 4};
    const std::size_t slow[] = {4, 4, 3, 3, 0, 0, 1, 1, 4, 4};
    for (std::uint64_t bar = 0; bar < 5; ++bar) {
        plan.slow_harmony = false;
        EXPECT_EQ(plan_bar(plan, build.writer, bar, kOpeningVoicing).chord.name,
                  chords[fast[bar]].name);
    }
    for (std::uint64_t bar = 0; bar < 10; ++bar) {
        plan.slow_harmony = true;
        EXPECT_EQ(plan_bar(plan, build.writer, bar, kOpeningVoicing).chord.name,
                  chords[slow[bar]].name);
    }
}

TEST_F(BarFixture, BassNoteStaysAtOrBelow38) {
    BeatPlan& plan = build.plan;
    plan.slow_harmony = false;
    struct Case {
        std::size_t chord;
        std::int32_t transpose;
        float bass_note;
    };
    // D7 (root 10) at transpose 0 sums to 38 and stays; Cmaj7 (root 8) at 3 sums to 39 -> 27.
    const Case cases[] = {{5, 0, 38}, {4, 3, 27}, {0, 0, 28}, {0, -3, 25}};
    for (const Case& c : cases) {
        plan.progression = {c.chord, c.chord, c.chord, c.chord};
        plan.transpose = c.transpose;
        const BarPlan b = plan_bar(plan, build.writer, 0, kOpeningVoicing);
        EXPECT_EQ(b.bass_note, c.bass_note) << c.chord << " at " << c.transpose;
        EXPECT_EQ(b.chord_notes, notes_of(c.chord, c.transpose));
    }
}

TEST(StepGrid, SwungStepsAreTheOddSixteenths) {
    ScoreWriter m(test::fixture_bank(), 1000000, 48000.0f, Rng{1}, 0.5f, 0.57f);
    // At 120 BPM and 48000 Hz a sixteenth is 6000 frames; swing 0.57 delays odd steps by 0.14
    // of a sixteenth, computed in single precision.
    EXPECT_FALSE(is_swung(0.0f));
    EXPECT_TRUE(is_swung(13.0f));
    EXPECT_EQ(grid_frame(m, 0, 0.0f), 0u);
    EXPECT_EQ(grid_frame(m, 0, 1.0f), 6840u);
    EXPECT_EQ(grid_frame(m, 0, 2.0f), 12000u);
    EXPECT_EQ(grid_frame(m, 1, 13.0f), 174840u);
    EXPECT_EQ(step_frame(m, 1, 13.0f, false), 174000u);

    ScoreWriter straight(test::fixture_bank(), 1000000, 48000.0f, Rng{1}, 0.5f, 0.5f);
    EXPECT_EQ(grid_frame(straight, 0, 1.0f), 6000u);
}

}  // namespace
}  // namespace daxen
