// Rendered composition: where kicks and vocal parts land in the stems.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "compose/arrangement.hpp"
#include "compose/plan.hpp"
#include "fixture_bank.hpp"
#include "render/score_render.hpp"

namespace daxen {
namespace {

// Plans a beat, composes it into the writer's score, renders the score's events through a Mixer
// and checks which frames or bars of a stem are non-zero. Each bank is cut down to one or two
// instruments, so a sound in the stem can be traced to them. Plan fields that a test overrides
// must be set between plan_beat and compose_bars, since composing reads the plan.
bool frame_sounds(const std::vector<float>& stem, std::uint64_t f) {
    return stem[2 * f] != 0.0f || stem[2 * f + 1] != 0.0f;
}

// Bars in which the rendered stem is not silent.
std::set<std::uint64_t> bars_with_sound(const ScoreWriter& w, std::size_t stem) {
    Mixer m(*w.bank, w.frames, w.sample_rate);
    render_events(m, w.score.events);
    std::set<std::uint64_t> bars;
    for (std::uint64_t bar = 0; bar < kBars; ++bar) {
        // The last bar has no next bar to end it, so it runs to the end of the mix. One non-zero
        // frame is enough, so a tail ringing over a bar line would count for the later bar too.
        const std::uint64_t end = bar + 1 < kBars ? step_frame(w, bar + 1, 0.0f, false) : m.frames;
        for (std::uint64_t f = step_frame(w, bar, 0.0f, false); f < end; ++f) {
            if (frame_sounds(m.stems[stem], f)) {
                bars.insert(bar);
                break;
            }
        }
    }
    return bars;
}

std::set<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
    std::set<std::uint64_t> bars;
    for (std::uint64_t b = first; b <= last; ++b) bars.insert(b);
    return bars;
}

// Takes its first set by value, so the callers' intro and hook sets stay intact for the next case.
std::set<std::uint64_t> join(std::set<std::uint64_t> a, const std::set<std::uint64_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(Composition, KicksSoundAtThePatternFramesOfEveryDrumBar) {
    const Bank bank = test::fixture_bank_only({"kick"});
    for (const std::uint64_t sound : {0u, 4u, 5u}) {  // soul, maximal (swung kicks), industrial
        SCOPED_TRACE(sound);
        PlannedBuild b = plan_beat(bank, sound, 7, std::nullopt, 44100.0f);
        compose_bars(b.plan, b.writer);

        std::vector<std::uint64_t> expected;
        for (std::uint64_t bar = 4; bar < 22; ++bar) {
            // The pattern spans two bars of 16 steps: even bars take steps 0 to 15, odd bars 16 to
            // 31. Step 26 is skipped in bar 4 and lands at x = 10 in bar 5.
            const float offset = static_cast<float>(16 * (bar % 2));
            for (const float s : b.plan.kick_pattern) {
                if (s < offset || s >= offset + 16.0f) continue;
                const float x = s - offset;
                // The whole step decides the swing, even for a kick between steps: 3.5 truncates
                // to 3 and is swung, 2.5 to 2 and is straight.
                const std::uint64_t whole = static_cast<std::uint64_t>(x);
                expected.push_back(step_frame(b.writer, bar, x, whole % 2 == 1));
            }
        }
        // Compares order and duplicates as well as frames; the checks below rely on this list, so
        // a mismatch ends the test here.
        ASSERT_EQ(b.writer.score.kick_frames, expected);

        Mixer m(bank, b.writer.frames, b.writer.sample_rate);
        render_events(m, b.writer.score.events);
        const auto& drums = m.stems[kDrums];
        std::uint64_t first = 0;
        while (!frame_sounds(drums, first)) ++first;
        EXPECT_EQ(first, expected.front());
        for (const std::uint64_t at : expected) {
            EXPECT_TRUE(frame_sounds(drums, at)) << at;
            // Silence one frame earlier proves the onset is exact, which needs the previous kick
            // to have died away by then.
            EXPECT_FALSE(frame_sounds(drums, at - 1)) << at;
        }
    }
}

TEST(Composition, VoicePartsSoundInTheirStylesBars) {
    const Bank voices = test::fixture_bank_only({"chop", "ooh"});
    const Bank chops_only = test::fixture_bank_only({"chop"});
    const auto intro = range(0, 3);
    const auto hook = range(12, 19);
    const auto all = range(0, 23);
    struct Case {
        std::uint64_t sound;
        const Bank* bank;
        std::set<std::uint64_t> bars;
    };
    const Case cases[] = {
        {1, &voices, join(intro, hook)},
        {2, &voices, join(hook, {2, 6, 10, 22})},
        {3, &voices, all},
        // Without "ooh" entries cold keeps only its chops, outside the verse in even bars.
        {3, &chops_only, {0, 2, 12, 14, 16, 18, 20, 22}},
        {4, &voices, join(join(intro, hook), {5, 7, 9, 11})},
        {5, &voices, join(join(intro, hook), {7, 11, 23})},
        {6, &voices, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        PlannedBuild b = plan_beat(*c.bank, c.sound, 3, std::nullopt, 22050.0f);
        compose_bars(b.plan, b.writer);
        EXPECT_EQ(bars_with_sound(b.writer, kVoice), c.bars);
    }
}

TEST(Composition, SoulChopGateSilencesEvenVerseBars) {
    const Bank bank = test::fixture_bank_only({"chop"});
    for (const float gate : {0.39f, 0.4f}) {
        SCOPED_TRACE(gate);
        PlannedBuild b = plan_beat(bank, 0, 1, std::nullopt, 22050.0f);
        // Replaces only the drawn value, so both runs share one plan. The two values straddle the
        // threshold: 0.39 silences bars 4, 6, 8 and 10, while exactly 0.4 keeps all 24.
        b.plan.chop_gate_draw = gate;
        compose_bars(b.plan, b.writer);
        std::set<std::uint64_t> expected = range(0, 23);
        if (gate < 0.4f) {
            for (const std::uint64_t bar : {4u, 6u, 8u, 10u}) expected.erase(bar);
        }
        EXPECT_EQ(bars_with_sound(b.writer, kVoice), expected);
    }
}

}  // namespace
}  // namespace daxen
