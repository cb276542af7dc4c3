// Sample voices: slice playback, pitch, length and release, pan, send, low-pass and placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fixture.hpp"
#include "render/mixer.hpp"
#include "render/score_render.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {
namespace {

using test::FixtureBank;
using test::make_mixer;

constexpr float kOpen = 20000.0f;  // a cutoff that leaves the voice unfiltered

TEST(PlaySample, AtBankRateReproducesTheSliceUpToTheRelease) {
    FixtureBank fx;
    const auto slice = test::sine(441.0, 32000.0, 4000);
    const SampleEntry e = fx.add("tone", 60.0f, slice);
    Mixer m = make_mixer(fx.bank, 8000, 32000.0f);

    play_sample(m, kMusic, e.start, e.length, 0, 0.0f, 10.0f, 1.0f, 0.0f, 0.0f, kOpen);

    const std::uint64_t n = e.length - 2;  // step 1: trunc((length - 2) / 1)
    const std::uint64_t release = 640;     // 0.02 s at 32000 Hz, shorter than n / 2
    const auto& out = m.stems[kMusic];
    for (std::uint64_t f = 0; f < n - release; ++f) {
        ASSERT_EQ(out[2 * f], slice[f]) << "frame " << f;
        ASSERT_EQ(out[2 * f + 1], slice[f]) << "frame " << f;
    }
    // Inside the release the level falls linearly: the last frame is scaled by 1 / 640.
    EXPECT_FLOAT_EQ(out[2 * (n - 1)], slice[n - 1] / 640.0f);
    EXPECT_EQ(out[2 * n], 0.0f);
}

TEST(PlaySample, LengthAndReleaseFollowTheStep) {
    struct Case {
        float rate;
        std::uint64_t length;
        float max_seconds;
        std::uint64_t frames;  // expected output length
        float release;
    };
    const Case cases[] = {
        {48000.0f, 11200, 10.0f, 16797, 960.0f},  // step 0.6666667: trunc(11198 / step)
        {32000.0f, 1000, 10.0f, 998, 499.0f},     // release limited to n / 2
        {32000.0f, 11200, 0.1f, 3200, 640.0f},    // limited by max_seconds
        {32000.0f, 3, 10.0f, 1, 1.0f},            // release never below one frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, length " << c.length);
        FixtureBank fx;
        // A constant slice interpolates to itself, so the output is the release envelope.
        const SampleEntry e = fx.add("dc", 60.0f, std::vector<float>(c.length, 1.0f));
        Mixer m = make_mixer(fx.bank, 40000, c.rate);
        play_sample(m, kDrums, e.start, e.length, 0, 0.0f, c.max_seconds, 1.0f, 0.0f, 0.0f, kOpen);
        const auto left = test::channel_of(m.stems[kDrums], 0);
        EXPECT_NE(left[c.frames - 1], 0.0f);
        EXPECT_EQ(left[c.frames], 0.0f);
        EXPECT_FLOAT_EQ(left[c.frames - 1], 1.0f / c.release);
        const auto release = static_cast<std::uint64_t>(c.release);
        if (c.frames > release + 1) {
            EXPECT_EQ(left[c.frames - release], 1.0f);
            EXPECT_LT(left[c.frames - release + 1], 1.0f);
        }
    }
}

TEST(PlaySample, NothingToPlay) {
    FixtureBank fx;
    const SampleEntry two = fx.add("two", 60.0f, {1.0f, 1.0f});
    const SampleEntry long_slice = fx.add("long", 60.0f, std::vector<float>(100, 1.0f));
    Mixer m = make_mixer(fx.bank, 1000, 32000.0f);
    play_sample(m, kDrums, two.start, two.length, 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, kOpen);
    play_sample(m, kDrums, long_slice.start, long_slice.length, 0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                kOpen);
    play_sample(m, kDrums, long_slice.start, long_slice.length, 0, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f,
                kOpen);
    play_sample(m, kDrums, long_slice.start, long_slice.length, 1000, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f,
                kOpen);
    ScoreWriter w = test::make_writer(fx.bank, 1000, 32000.0f);
    play_named(w, kDrums, "missing", 0, 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, kOpen);
    play_note(w, kDrums, "missing", 0, 60.0f, 1.0f, 1.0f, 0.0f, 1.0f, kOpen);
    play_named(w, kDrums, "two", 0, 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, kOpen);
    play_named(w, kDrums, "long", 0, 0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, kOpen);
    play_named(w, kDrums, "long", 0, 1000, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, kOpen);
    EXPECT_TRUE(w.score.events.empty());  // voices that sound no frame are left out
    EXPECT_EQ(test::first_nonzero(m.stems[kDrums]), m.stems[kDrums].size());
    EXPECT_EQ(test::first_nonzero(m.send), m.send.size());
}

TEST(PlaySample, SliceOutsideTheBankIsRejected) {
    FixtureBank fx;
    fx.add("short", 60.0f, std::vector<float>(10, 1.0f));
    Mixer m = make_mixer(fx.bank, 100, 32000.0f);
    EXPECT_THROW(play_sample(m, kDrums, 5, 10, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, kOpen),
                 std::out_of_range);
    EXPECT_THROW(play_sample(m, kStemCount, 0, 10, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, kOpen),
                 std::out_of_range);
}

TEST(PlaySample, PanLawAndSend) {
    struct Case {
        float pan;
        float send;
        float left;  // expected gains for a gain of 0.5
        float right;
        bool sends;
    };
    const Case cases[] = {
        {0.0f, 0.25f, 0.5f, 0.5f, true},   {1.0f, 0.25f, 0.0f, 0.5f, true},
        {-0.5f, 0.25f, 0.5f, 0.25f, true}, {0.0f, 0.0f, 0.5f, 0.5f, false},
        {0.0f, -0.5f, 0.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << ", send " << c.send);
        FixtureBank fx;
        const SampleEntry e = fx.add("dc", 60.0f, std::vector<float>(4000, 1.0f));
        Mixer m = make_mixer(fx.bank, 4000, 32000.0f);
        play_sample(m, kBass, e.start, e.length, 0, 0.0f, 1.0f, 0.5f, c.pan, c.send, kOpen);
        const auto& out = m.stems[kBass];
        EXPECT_EQ(out[200], c.left);
        EXPECT_EQ(out[201], c.right);
        if (c.sends) {
            EXPECT_EQ(m.send[200], c.left * c.send);
            EXPECT_EQ(m.send[201], c.right * c.send);
        } else {
            EXPECT_EQ(test::first_nonzero(m.send), m.send.size());
        }
    }
}

TEST(PlaySample, LowPassStartsBelow15000Hz) {
    FixtureBank fx;
    const SampleEntry e = fx.add("tone", 60.0f, test::sine(3000.0, 32000.0, 2000));
    Mixer open = make_mixer(fx.bank, 2000, 32000.0f);
    Mixer filtered = make_mixer(fx.bank, 2000, 32000.0f);
    Mixer reference = make_mixer(fx.bank, 2000, 32000.0f);
    play_sample(open, kMusic, e.start, e.length, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 15000.0f);
    play_sample(reference, kMusic, e.start, e.length, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, kOpen);
    play_sample(filtered, kMusic, e.start, e.length, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 14999.0f);
    EXPECT_EQ(open.stems[kMusic], reference.stems[kMusic]);
    EXPECT_NE(filtered.stems[kMusic], reference.stems[kMusic]);
    EXPECT_NE(filtered.stems[kMusic][2], reference.stems[kMusic][2]);
}

TEST(PlaySample, VoicesAreCutAtTheLoopEnd) {
    FixtureBank fx;
    const SampleEntry e = fx.add("dc", 60.0f, std::vector<float>(1000, 1.0f));
    Mixer m = make_mixer(fx.bank, 500, 32000.0f);
    play_sample(m, kVoice, e.start, e.length, 499, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, kOpen);
    const auto& out = m.stems[kVoice];
    EXPECT_EQ(test::first_nonzero(out), 998u);  // frame 499 only, both channels
    EXPECT_EQ(out[998], 1.0f);
    EXPECT_EQ(out[999], 1.0f);
}

// A run of voices played together equals the same voices played one by one, bit for bit:
// filtered and open voices mixed, overlapping in time, in and out of score order, pitched so
// that some reach their slice's end, with and without sends, whole and in windows; more
// filtered voices sound at once than the render packs into one pass of its vectors; on every
// dispatch target the processor runs (the single voices take the scalar chain of positions).
TEST(PlaySamples, EqualVoicesPlayedOneByOne) {
    FixtureBank fx;
    const SampleEntry a = fx.add("a", 60.0f, test::sine(330.0, 32000.0, 9000));
    const SampleEntry b = fx.add("b", 60.0f, test::sine(1250.0, 32000.0, 2500));
    std::vector<SampleVoice> voices;
    std::vector<SampleCall> calls;
    for (std::size_t i = 0; i < 83; ++i) {
        const SampleEntry& e = i % 3 == 0 ? b : a;
        SampleVoice v;
        v.start = e.start;
        v.length = e.length;
        v.semitones = static_cast<float>(i % 5) * 3.0f - 5.0f;
        v.max_seconds = i % 4 == 0 ? 0.05f : 1.0f;
        v.gain = 0.3f + 0.01f * static_cast<float>(i);
        v.pan = static_cast<float>(i % 3) * 0.5f - 0.5f;
        v.send = i % 2 == 0 ? 0.4f : 0.0f;
        v.cutoff = i % 7 == 3 ? kOpen : 500.0f + 400.0f * static_cast<float>(i);
        voices.push_back(v);
    }
    // Steps with all 24 bits of an f32 in use, from two octaves down to two up; some on a
    // click and silence, where the low-passes settle through subnormal values.
    std::vector<float> click(4000, 0.0f);
    click[10] = 1.0f;
    const SampleEntry k = fx.add("click", 60.0f, click);
    for (std::size_t i = 0; i < 24; ++i) {
        SampleVoice v;
        v.start = i % 4 == 1 ? k.start : a.start;
        v.length = i % 4 == 1 ? k.length : a.length;
        v.semitones = -24.0f + 2.0871f * static_cast<float>(i);
        v.max_seconds = 2.0f;
        v.gain = 0.5f;
        v.pan = 0.25f;
        v.send = i % 3 == 0 ? 0.2f : 0.0f;
        v.cutoff = i % 2 == 0 ? kOpen : 3000.0f;
        voices.push_back(v);
    }
    for (std::size_t i = 0; i < voices.size(); ++i) {
        const std::uint64_t at = (i * 7919) % 6000;
        // The clicks alone on a stem, where their subnormal tails are not lost in other sums.
        const std::size_t stem =
            voices[i].start == k.start ? kVoice : (i % 2 == 0 ? kDrums : kMusic);
        calls.push_back(SampleCall{stem, at, &voices[i]});
    }
    for (const SimdTarget target : runnable_targets()) {
        SCOPED_TRACE(target_name(target));
        ASSERT_TRUE(use_simd_target(target));
        for (const FrameWindow window : {FrameWindow{}, FrameWindow{3001, 7777}}) {
            Mixer one = make_mixer(fx.bank, 16000, 32000.0f);
            Mixer run = make_mixer(fx.bank, 16000, 32000.0f);
            for (const SampleCall& c : calls) play_sample(one, c.stem, c.at, *c.voice, window);
            play_samples(run, calls, window);
            for (std::size_t s = 0; s < kStemCount; ++s) {
                EXPECT_EQ(std::memcmp(one.stems[s].data(), run.stems[s].data(),
                                      one.stems[s].size() * sizeof(float)),
                          0)
                    << "stem " << s;
            }
            EXPECT_EQ(
                std::memcmp(one.send.data(), run.send.data(), one.send.size() * sizeof(float)), 0);
        }
    }
    use_simd_target(runnable_targets().back());
}

// A score's runs of sample voices go on past the synth voices that write none of their
// samples; every stem and the send still sum their voices in score order: rendering the score
// equals rendering its events one by one. Synth voices fall before, inside and after the
// runs, on the runs' stems and others, with and without sends.
TEST(RenderEvents, SynthVoicesBetweenSampleRunsKeepTheOrder) {
    FixtureBank fx;
    const SampleEntry e = fx.add("a", 60.0f, test::sine(330.0, 32000.0, 6000));
    std::vector<ScoreEvent> events;
    for (std::size_t i = 0; i < 30; ++i) {
        ScoreEvent ev;
        ev.at = (i * 3571) % 20000;
        ev.stem = i % 4;
        if (i % 5 == 2) {
            SynthNoteVoice n;
            n.note = 60.0f + static_cast<float>(i % 7);
            n.seconds = 0.1f;
            n.gain = 0.2f;
            n.cutoff = 2000.0f;
            n.env_amount = 0.5f;
            n.width = 0.3f;
            n.send = i % 2 == 0 ? 0.3f : 0.0f;
            ev.voice = n;
        } else if (i % 5 == 4) {
            ev.voice = Synth808Voice{36.0f, 0.08f, 0.5f, 1.2f};
        } else {
            SampleVoice v;
            v.start = e.start;
            v.length = e.length;
            v.semitones = static_cast<float>(i % 3) - 1.0f;
            v.max_seconds = 0.15f;
            v.gain = 0.3f + 0.01f * static_cast<float>(i);
            v.send = i % 3 == 0 ? 0.4f : 0.0f;
            v.cutoff = i % 4 == 3 ? kOpen : 800.0f + 300.0f * static_cast<float>(i);
            ev.voice = v;
        }
        events.push_back(ev);
    }
    Mixer one = make_mixer(fx.bank, 24000, 32000.0f);
    Mixer score = make_mixer(fx.bank, 24000, 32000.0f);
    for (const ScoreEvent& ev : events) render_event(one, ev);
    render_events(score, events);
    for (std::size_t s = 0; s < kStemCount; ++s) {
        EXPECT_EQ(std::memcmp(one.stems[s].data(), score.stems[s].data(),
                              one.stems[s].size() * sizeof(float)),
                  0)
            << "stem " << s;
    }
    EXPECT_EQ(std::memcmp(one.send.data(), score.send.data(), one.send.size() * sizeof(float)), 0);
}

TEST(PlayNote, MeasuresAtTheRequestedPitch) {
    FixtureBank fx;
    // Recordings at MIDI 57 and 69; each note is shifted from the nearer one.
    fx.add("keys", 57.0f, test::sine(test::midi_hz(57.0), 32000.0, 64000));
    fx.add("keys", 69.0f, test::sine(test::midi_hz(69.0), 32000.0, 64000));
    for (const float note : {63.7f, 50.0f, 75.25f}) {
        SCOPED_TRACE(testing::Message() << "note " << note);
        ScoreWriter w = test::make_writer(fx.bank, 96000, 48000.0f);
        play_note(w, kMusic, "keys", 0, note, 1.5f, 1.0f, 0.0f, 0.0f, kOpen);
        const Mixer m = test::rendered(w);
        const auto left = test::channel_of(m.stems[kMusic], 0);
        const double hz = test::measured_hz(left, 1000, 40000, 48000.0);
        EXPECT_NEAR(test::cents(hz, test::midi_hz(note)), 0.0, 1.0);
    }
}

TEST(PlayNamed, VariantWrapsAroundTheEntries) {
    FixtureBank fx;
    fx.add("snare", 0.0f, std::vector<float>(100, 0.1f));
    fx.add("other", 0.0f, std::vector<float>(100, 0.9f));
    fx.add("snare", 0.0f, std::vector<float>(100, 0.2f));
    fx.add("snare", 0.0f, std::vector<float>(100, 0.3f));
    ScoreWriter w = test::make_writer(fx.bank, 100, 32000.0f);
    play_named(w, kDrums, "snare", 7, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, kOpen);  // 7 mod 3 = 1
    const Mixer m = test::rendered(w);
    EXPECT_EQ(m.stems[kDrums][20], 0.2f);
}

TEST(PlayOohChord, StrumsEachHigherNote130FramesLater) {
    FixtureBank fx;
    // The two lower notes find silent recordings; only the third (71) sounds, with a click.
    fx.add("ooh", 64.0f, std::vector<float>(400, 0.0f));
    fx.add("ooh", 67.0f, std::vector<float>(400, 0.0f));
    std::vector<float> click(400, 0.0f);
    click[0] = 1.0f;
    fx.add("ooh", 71.0f, click);
    ScoreWriter w = test::make_writer(fx.bank, 96000, 48000.0f);  // step 8 is frame 48000
    const float notes[] = {64.0f, 67.0f, 71.0f};
    play_ooh_chord(OohContext{notes, 0, 0.5f}, w, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(w.score.events.size(), 12u);  // note, layer, hit
    const Mixer m = test::rendered(w);

    const auto left = test::channel_of(m.stems[kVoice], 0);
    EXPECT_EQ(test::first_nonzero(left), 260u);
    EXPECT_EQ(test::first_nonzero(std::span<const float>(left).subspan(1000)) + 1000, 48260u);
    EXPECT_EQ(test::first_nonzero(m.stems[kDrums]), m.stems[kDrums].size());
}

}  // namespace
}  // namespace daxen
