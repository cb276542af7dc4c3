// The Mixer a build renders into, and the voices that play bank recordings into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bank.hpp"
#include "compose/rng.hpp"
#include "numeric.hpp"

namespace daxen {

enum Stem : std::size_t { kDrums = 0, kBass = 1, kMusic = 2, kVoice = 3 };
inline constexpr std::size_t kStemCount = 4;

using Stems = std::array<std::vector<float>, kStemCount>;

struct Mixer {
    Stems stems;                             // interleaved stereo, 2 * frames values each
    std::vector<float> send;                 // reverb input, interleaved stereo
    std::vector<std::uint64_t> kick_frames;  // kick positions, in playing order
    const Bank* bank;
    std::uint64_t frames;
    float sample_rate;
    Rng rng;  // the build's random stream; composer and synth_note draw from it in call order
    float beat_seconds;
    float swing;

    Mixer(const Bank& bank, std::uint64_t frames, float sample_rate, Rng rng, float beat_seconds,
          float swing);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    Mixer(Mixer&&) = default;
    Mixer& operator=(Mixer&&) = default;
};

// Frame of a sixteenth step: trunc(((16 bar + step) + shift) * beat_seconds * 0.25 * rate) in
// f32, with shift = 2 (swing - 0.5) for swung steps and 0 otherwise.
inline std::uint64_t step_frame(const Mixer& m, std::uint64_t bar, float step, bool swung) {
    const float shift = swung ? 2.0f * (m.swing - 0.5f) : 0.0f;
    const float t =
        ((static_cast<float>(16 * bar) + step) + shift) * m.beat_seconds * 0.25f * m.sample_rate;
    return to_count(t);
}

// Renders bank samples [start, start + length) at output frame `at` with pitch shift, length
// limit, gain, pan, send and a two-pole low-pass (cutoff >= 15000 Hz is unfiltered).
void play_sample(Mixer& m, std::size_t stem, std::uint64_t start, std::uint64_t length,
                 std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                 float send, float cutoff);

// Entry `variant mod count` of the named instrument; nothing when it has no entries.
void play_named(Mixer& m, std::size_t stem, std::string_view name, std::uint64_t variant,
                std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                float send, float cutoff);

// The entry nearest in pitch to `note`, shifted to it.
void play_note(Mixer& m, std::size_t stem, std::string_view name, std::uint64_t at, float note,
               float max_seconds, float gain, float pan, float send, float cutoff);

struct OohContext {
    std::span<const float> notes;
    std::uint64_t bar;
    float beat_seconds;
};

// A sung chord on the Voice stem: per note two detuned, opposite-panned layers, each struck at
// steps 0 and 8 of the bar, strummed by 130 frames per note.
void play_ooh_chord(const OohContext& ctx, Mixer& m, float gain, float offset, float send);

}  // namespace daxen
