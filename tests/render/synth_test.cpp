// Synth voices: the random draws of the chorus, its stereo spread, chords in lanes and the 808.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "compose/score_writer.hpp"
#include "fixture.hpp"
#include "render/chord.hpp"
#include "render/synth.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {
namespace {

using test::FixtureBank;

float peak(std::span<const float> x) {
    float p = 0.0f;
    for (const float v : x) p = std::max(p, std::fabs(v));
    return p;
}

TEST(SynthNote, AlwaysTakesFiveDraws) {
    FixtureBank fx;
    for (const float seconds : {0.0f, -1.0f, 0.25f}) {
        SCOPED_TRACE(testing::Message() << "seconds " << seconds);
        ScoreWriter w = test::make_writer(fx.bank, 48000, 48000.0f);
        Rng expected = w.rng;
        for (int i = 0; i < 5; ++i) expected.next();
        synth_note(w, kMusic, 0, 60.0f, seconds, 1.0f, 2000.0f, 1.0f, 0.5f, 0.3f);
        EXPECT_EQ(w.rng.state, expected.state);
        const Mixer m = test::rendered(w);
        const bool silent = test::first_nonzero(m.stems[kMusic]) == m.stems[kMusic].size();
        EXPECT_EQ(silent, seconds <= 0.0f);
    }
}

TEST(SynthNote, EnvelopeAndPlacement) {
    FixtureBank fx;
    ScoreWriter w = test::make_writer(fx.bank, 1000, 48000.0f);
    synth_note(w, kMusic, 400, 48.0f, 1.0f, 1.0f, 3000.0f, 0.0f, 0.3f, 0.5f);
    const Mixer m = test::rendered(w);
    const auto left = test::channel_of(m.stems[kMusic], 0);
    // The attack starts from silence at the voice's first frame; the note is cut at the loop end.
    EXPECT_EQ(test::first_nonzero(left), 401u);
    EXPECT_NE(left[999], 0.0f);
    // The send carries the same signal scaled by the send amount.
    for (std::size_t i = 0; i < m.send.size(); ++i) {
        ASSERT_EQ(m.send[i], m.stems[kMusic][i] * 0.5f) << i;
    }
}

TEST(SynthNote, WidthSpreadsTheChorus) {
    FixtureBank fx;
    ScoreWriter mono_score = test::make_writer(fx.bank, 24000, 48000.0f);
    ScoreWriter wide_score = test::make_writer(fx.bank, 24000, 48000.0f);
    synth_note(mono_score, kMusic, 0, 57.0f, 0.5f, 1.0f, 4000.0f, 1.0f, 0.0f, 0.0f);
    synth_note(wide_score, kMusic, 0, 57.0f, 0.5f, 1.0f, 4000.0f, 1.0f, 1.0f, 0.0f);
    const Mixer mono = test::rendered(mono_score);
    const Mixer wide = test::rendered(wide_score);
    const auto& a = mono.stems[kMusic];
    const auto& b = wide.stems[kMusic];
    bool wide_differs = false;
    for (std::size_t f = 0; f < a.size() / 2; ++f) {
        ASSERT_EQ(a[2 * f], a[2 * f + 1]) << f;
        wide_differs = wide_differs || b[2 * f] != b[2 * f + 1];
    }
    EXPECT_TRUE(wide_differs);
    EXPECT_EQ(test::first_nonzero(mono.send), mono.send.size());
}

TEST(SynthChord, SameBitsAsOneVoiceAtATime) {
    // Chorus notes at one frame with sample voices between them: grouped into lanes they must
    // add exactly what rendering them one after another adds, whatever each note's settings and
    // length and wherever the window cuts them.
    FixtureBank fx;
    const SampleEntry& tone = fx.add("tone", 60.0f, test::sine(330.0, 48000.0, 30000));
    const std::uint64_t frames = 48000;
    const std::uint64_t at = 300;
    auto note = [](float midi, float seconds, float cutoff, float env, float width, float send) {
        return SynthNoteVoice{midi, seconds, 0.7f, cutoff,
                              env,  width,   send, {0.1f, 0.93f, 0.5f, 0.0f, 0.77f}};
    };
    const SynthNoteVoice notes[] = {
        note(50.0f, 0.5f, 900.0f, 1.5f, 0.6f, 0.2f),
        note(57.3f, 0.003f, 2000.0f, 0.0f, 0.0f, 0.0f),  // shorter than a chunk
        note(50.0f, 1.2f, 900.0f, 1.5f, 0.6f, 0.2f),     // cut at the loop end
        note(64.0f, 0.7f, 400.0f, 3.0f, 1.0f, 0.4f),
    };
    // Filtered sample voices run in lanes of their own (six: a group of four and one of two),
    // unfiltered ones one at a time.
    const SampleVoice filtered{tone.start, tone.length, 3.0f, 0.4f, 0.5f, -0.3f, 0.3f, 2500.0f};
    const SampleVoice dull{tone.start, tone.length, -5.0f, 1.5f, 0.6f, 0.2f, 0.0f, 700.0f};
    const SampleVoice open{tone.start, tone.length, -2.0f, 2.0f, 0.4f, 0.6f, 0.0f, 16000.0f};
    const std::vector<ChordPart> parts = {
        {kMusic, nullptr, &filtered}, {kMusic, &notes[0], nullptr}, {kMusic, nullptr, &filtered},
        {kMusic, nullptr, &dull},     {kMusic, &notes[1], nullptr}, {kVoice, nullptr, &open},
        {kMusic, nullptr, &dull},     {kMusic, &notes[2], nullptr}, {kMusic, nullptr, &filtered},
        {kMusic, &notes[3], nullptr}, {kMusic, nullptr, &dull},
    };
    auto same = [](const Mixer& a, const Mixer& b) {
        for (std::size_t s = 0; s < kStemCount; ++s) {
            if (std::memcmp(a.stems[s].data(), b.stems[s].data(), a.stems[s].size() * 4) != 0) {
                return false;
            }
        }
        return std::memcmp(a.send.data(), b.send.data(), a.send.size() * 4) == 0;
    };
    const FrameWindow windows[] = {
        {},
        {at + 5000 + 3, at + 20000},  // from mid-note, between chunk starts
        {0, at + 100},                // inside the attack
        {at + 150, frames},           // after the short note
        {at + 40000, frames},         // only the long notes and the samples reach it
    };
    // On every dispatch target: the sample lanes' kernels follow it.
    for (const SimdTarget target : runnable_targets()) {
        ASSERT_TRUE(use_simd_target(target));
        for (const FrameWindow w : windows) {
            SCOPED_TRACE(testing::Message()
                         << target_name(target) << ", window " << w.begin << ".." << w.end);
            Mixer expected = test::make_mixer(fx.bank, frames, 48000.0f);
            for (const ChordPart& p : parts) {
                if (p.note != nullptr) {
                    render_synth_note(expected, p.stem, at, *p.note, w);
                } else {
                    play_sample(expected, p.stem, at, *p.sample, w);
                }
            }
            Mixer got = test::make_mixer(fx.bank, frames, 48000.0f);
            render_chord(got, at, parts, w);
            ASSERT_GT(peak(expected.stems[kMusic]), 0.0f);
            EXPECT_TRUE(same(got, expected));
        }
    }
    use_simd_target(runnable_targets().back());
    // In a score: six notes at one frame (a chord is four at most; a note with a negative
    // phase takes the general path) among sample voices, then lone notes elsewhere;
    // render_events groups them, render_event plays one at a time.
    SynthNoteVoice odd = notes[3];
    odd.phases[2] = -0.25f;
    std::vector<ScoreEvent> events;
    auto add = [&](std::size_t stem, std::uint64_t frame, auto voice) {
        events.push_back(ScoreEvent{stem, frame, voice, {}});
    };
    add(kDrums, at + 1, open);
    add(kMusic, at, filtered);
    for (std::size_t i = 0; i < 5; ++i) {
        add(kMusic, at, notes[i % 4]);
        add(i % 2 == 0 ? kVoice : kMusic, at, i % 2 == 0 ? open : dull);
    }
    add(kMusic, at, odd);
    add(kMusic, at, filtered);
    add(kMusic, at + 7, notes[0]);
    add(kMusic, at + 9, dull);  // a lone note with sample voices at its frame
    add(kMusic, at + 9, notes[1]);
    add(kVoice, at + 9, open);
    Mixer expected = test::make_mixer(fx.bank, frames, 48000.0f);
    for (const ScoreEvent& e : events) render_event(expected, e);
    Mixer got = test::make_mixer(fx.bank, frames, 48000.0f);
    render_events(got, events);
    EXPECT_TRUE(same(got, expected));
}

TEST(Synth808, MonoOnTheBassStemWithDriveNormalised) {
    struct Case {
        float drive;
        float norm;  // the divisor: the drive, held at 1.6
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{1.3f, 1.3f}, Case{5.0f, 1.6f}}) {
        SCOPED_TRACE(testing::Message() << "drive " << c.drive);
        FixtureBank fx;
        ScoreWriter w = test::make_writer(fx.bank, 48000, 48000.0f);
        synth_808(w, 0, 36.0f, 1.0f, 1.0f, c.drive);
        const Mixer m = test::rendered(w);
        const auto& bass = m.stems[kBass];
        for (std::size_t f = 0; f < bass.size() / 2; ++f) ASSERT_EQ(bass[2 * f], bass[2 * f + 1]);
        EXPECT_EQ(bass[0], 0.0f);
        // Near full amplitude the sine peaks at tanh(drive) / norm.
        const float expected = std::tanh(c.drive) / c.norm;
        EXPECT_LE(peak(bass), expected);
        EXPECT_GT(peak(bass), 0.98f * expected);
        for (const std::size_t other : {kDrums, kMusic, kVoice}) {
            EXPECT_EQ(test::first_nonzero(m.stems[other]), m.stems[other].size());
        }
        EXPECT_EQ(test::first_nonzero(m.send), m.send.size());
    }
}

TEST(Synth808, SettlesAtTheNotePitch) {
    FixtureBank fx;
    ScoreWriter w = test::make_writer(fx.bank, 96000, 48000.0f);
    synth_808(w, 0, 45.0f, 2.0f, 1.0f, 1.0f);
    const Mixer m = test::rendered(w);
    const auto left = test::channel_of(m.stems[kBass], 0);
    // After the sweep (many 18 ms time constants) the pitch is f0.
    const double hz = test::measured_hz(left, 24000, 72000, 48000.0);
    EXPECT_NEAR(test::cents(hz, test::midi_hz(45.0)), 0.0, 1.0);
}

// Rendered on a thread of its own, which has computed nothing before.
template <typename Render>
std::vector<float> render_fresh(Render render) {
    std::vector<float> out;
    std::thread([&] { out = render(); }).join();
    return out;
}

TEST(SynthVoices, DoNotDependOnWhatWasPlayedBefore) {
    // A voice's output must be the same whatever this thread rendered before it: shorter notes
    // with the same settings, or so many other settings that earlier work was dropped.
    FixtureBank fx;
    auto chorus = [&](float cutoff, float seconds) {
        ScoreWriter w = test::make_writer(fx.bank, 30000, 44100.0f);
        synth_note(w, kMusic, 100, 50.0f, seconds, 0.8f, cutoff, 1.5f, 0.6f, 0.2f);
        const Mixer m = test::rendered(w);
        return m.stems[kMusic];
    };
    auto bass = [&](float seconds, float drive) {
        ScoreWriter w = test::make_writer(fx.bank, 30000, 44100.0f);
        synth_808(w, 100, 36.0f, seconds, 0.7f, drive);
        const Mixer m = test::rendered(w);
        return m.stems[kBass];
    };
    struct Case {
        const char* what;
        std::function<std::vector<float>()> target;
        std::function<void(int)> before;  // run for i = 0..39 ahead of the target
    };
    const std::vector<Case> cases = {
        {"chorus after shorter notes", [&] { return chorus(900.0f, 0.6f); },
         [&](int i) { chorus(900.0f, 0.01f * static_cast<float>(i)); }},
        {"chorus after other cutoffs", [&] { return chorus(900.0f, 0.6f); },
         [&](int i) { chorus(900.0f + static_cast<float>(i), 0.1f); }},
        {"808 after shorter notes", [&] { return bass(0.6f, 2.0f); },
         [&](int i) { bass(0.01f * static_cast<float>(i), 2.0f); }},
        {"808 after other lengths", [&] { return bass(0.6f, 2.0f); },
         [&](int i) { bass(0.1f + 0.001f * static_cast<float>(i), 1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> expected = render_fresh(c.target);
        ASSERT_GT(peak(expected), 0.0f);
        for (int i = 0; i < 40; ++i) c.before(i);
        const std::vector<float> got = c.target();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace daxen
