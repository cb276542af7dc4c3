// The bass writer: a bass note under every kick, with octave or fifth jumps late in the bar.
#include "compose/parts.hpp"

namespace daxen {

namespace {

struct BassVoice {
    float max_beats_first;  // length of the note on the bar's first step, in beats
    float max_beats;        // length of every other note, in beats
    float gain;
    float cutoff;
};

BassVoice bass_voice(StyleKind kind) {
    switch (kind) {
        case StyleKind::stadium:
            return {0.8f, 0.8f, 0.7f, 900.0f};
        case StyleKind::maximal:
            return {1.4f, 1.4f, 1.0f, 2200.0f};
        case StyleKind::soul:
            return {1.5f, 0.8f, 1.0f, 700.0f};
        default:
            return {1.5f, 0.8f, 1.0f, 1400.0f};
    }
}

// The note a step above the root for chords whose second degree is a whole step, else a
// minor third above.
float pickup_note(const BarPlan& b) {
    const std::int64_t degree = (b.chord.root + 2) % 12;
    const bool whole_step = degree == 2 || degree == 7;
    float note = b.bass_note + 2.0f;
    if (!whole_step) note = note + 1.0f;
    return note;
}

}  // namespace

void write_bass(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const BassVoice voice = bass_voice(plan.kind);
    const float beat = plan.beat_seconds;
    for_each_kick_step(plan, b, [&](float x) {
        const std::uint64_t at = grid_frame(m, b.bar, x);

        float jump = 0.0f;
        if (x > 8.0f && m.rng.uniform() < 0.35f) jump = m.rng.coin() == 0 ? 7.0f : 12.0f;

        if (plan.kind == StyleKind::stadium) {
            synth_note(m, kBass, at, b.bass_note + 12.0f, 0.45f * beat, 0.9f, 420.0f, 2.0f, 0.0f,
                       0.0f);
        }
        float note = b.bass_note + jump;
        if (note > 45.0f) note = b.bass_note;
        const float max_beats = x < 1.0f ? voice.max_beats_first : voice.max_beats;
        play_note(m, kBass, "bass", at, note, max_beats * beat, voice.gain, 0.0f, 0.0f,
                  voice.cutoff);
    });
    if (b.bar % 4 == 3) {
        play_note(m, kBass, "bass", step_frame(m, b.bar, 14.0f, false), pickup_note(b), 0.4f * beat,
                  0.8f, 0.0f, 0.0f, 900.0f);
    }
}

}  // namespace daxen
