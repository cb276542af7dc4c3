// The score: the voice and the musical facts that each composed note records.
#include <gtest/gtest.h>

#include <variant>

#include "fixture.hpp"

namespace daxen {
namespace {

TEST(Score, EventsCarryInstrumentNoteLevelAndTimingInBeats) {
    test::FixtureBank fx;
    fx.add("keys", 57.0f, std::vector<float>(128000, 0.25f));
    fx.add("hit", 0.0f, std::vector<float>(802, 0.25f));  // 800 source frames after the -2
    // 120 BPM at 48000 Hz: a beat is 24000 frames.
    ScoreWriter w = test::make_writer(fx.bank, 480000, 48000.0f);
    play_note(w, kMusic, "keys", 24000, 63.5f, 1.5f, 0.4f, 0.0f, 0.0f, 20000.0f);
    play_named(w, kDrums, "hit", 0, 36000, 12.0f, 2.0f, 0.9f, 0.0f, 0.0f, 20000.0f);
    synth_note(w, kBass, 48000, 40.0f, 0.25f, 0.7f, 400.0f, 1.0f, 0.0f, 0.0f);
    synth_808(w, 60000, 33.0f, 2.0f, 0.8f, 1.3f);

    const auto& e = w.score.events;
    ASSERT_EQ(e.size(), 4u);
    struct Expected {
        std::size_t stem;
        std::uint64_t at;
        const char* instrument;
        float note;
        float velocity;
        double start_beats;
        double length_beats;
    };
    // The octave-up hit plays its 800 frames at twice the speed, 1500 output frames at 48000 Hz
    // (a step of 1.3333334), cut from the 2 s allowed.
    const Expected expected[] = {{kMusic, 24000, "keys", 63.5f, 0.4f, 1.0, 3.0},
                                 {kDrums, 36000, "hit", 12.0f, 0.9f, 1.5, 599.0 / 24000.0},
                                 {kBass, 48000, "synth", 40.0f, 0.7f, 2.0, 0.5},
                                 {kBass, 60000, "808", 33.0f, 0.8f, 2.5, 4.0}};
    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].stem, expected[i].stem);
        EXPECT_EQ(e[i].at, expected[i].at);
        EXPECT_EQ(e[i].facts.instrument, expected[i].instrument);
        EXPECT_EQ(e[i].facts.note, expected[i].note);
        EXPECT_EQ(e[i].facts.velocity, expected[i].velocity);
        EXPECT_DOUBLE_EQ(e[i].facts.start_beats, expected[i].start_beats);
        EXPECT_NEAR(e[i].facts.length_beats, expected[i].length_beats, 1e-4);
    }
    EXPECT_TRUE(std::holds_alternative<SampleVoice>(e[0].voice));
    EXPECT_EQ(std::get<SampleVoice>(e[0].voice).semitones, 63.5f - 57.0f);
    EXPECT_TRUE(std::holds_alternative<SynthNoteVoice>(e[2].voice));
    EXPECT_TRUE(std::holds_alternative<Synth808Voice>(e[3].voice));
}

}  // namespace
}  // namespace daxen
