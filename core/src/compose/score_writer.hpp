// What the composer plays into: the voices record events into the beat's Score, in call order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "bank.hpp"
#include "compose/rng.hpp"
#include "numeric.hpp"
#include "score/score.hpp"

namespace daxen {

// One per build, owned by the composer. Composition reads the timing fields and draws from
// `rng`; the voices append to `score`.
struct ScoreWriter {
    Score score;
    const Bank* bank;
    std::uint64_t frames;
    float sample_rate;
    Rng rng;  // the build's random stream; the composer and synth_note draw from it in call order
    float beat_seconds;
    float swing;

    ScoreWriter(const Bank& bank, std::uint64_t frames, float sample_rate, Rng rng,
                float beat_seconds, float swing);
};

// Frame of a sixteenth step: trunc(((16 bar + step) + shift) * beat_seconds * 0.25 * rate) in
// f32, with shift = 2 (swing - 0.5) for swung steps and 0 otherwise.
inline std::uint64_t step_frame(const ScoreWriter& m, std::uint64_t bar, float step, bool swung) {
    const float shift = swung ? 2.0f * (m.swing - 0.5f) : 0.0f;
    const float t =
        ((static_cast<float>(16 * bar) + step) + shift) * m.beat_seconds * 0.25f * m.sample_rate;
    return to_count(t);
}

// Entry `variant mod count` of the named instrument; nothing when it has no entries.
void play_named(ScoreWriter& m, std::size_t stem, std::string_view name, std::uint64_t variant,
                std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                float send, float cutoff);

// The entry nearest in pitch to `note`, shifted to it.
void play_note(ScoreWriter& m, std::size_t stem, std::string_view name, std::uint64_t at,
               float note, float max_seconds, float gain, float pan, float send, float cutoff);

struct OohContext {
    std::span<const float> notes;
    std::uint64_t bar;
    float beat_seconds;
};

// A sung chord on the Voice stem: per note two detuned, opposite-panned layers, each struck at
// steps 0 and 8 of the bar, strummed by 130 frames per note.
void play_ooh_chord(const OohContext& ctx, ScoreWriter& m, float gain, float offset, float send);

// The saw chorus. Always takes five draws from m.rng (the oscillator start phases), even when
// the note has no length.
void synth_note(ScoreWriter& m, std::size_t stem, std::uint64_t at, float note, float seconds,
                float gain, float cutoff, float env_amount, float width, float send);

// The 808 sine bass, on the Bass stem.
void synth_808(ScoreWriter& m, std::uint64_t at, float note, float seconds, float gain,
               float drive);

}  // namespace daxen
