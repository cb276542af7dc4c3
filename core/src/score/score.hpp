// A composed beat as plain data: every voice to render, in playing order, and its musical facts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace daxen {

enum Stem : std::size_t { kDrums = 0, kBass = 1, kMusic = 2, kVoice = 3 };
inline constexpr std::size_t kStemCount = 4;

using Stems = std::array<std::vector<float>, kStemCount>;

// A slice of bank audio [start, start + length), pitch-shifted, cut, panned and low-passed.
struct SampleVoice {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    float semitones = 0.0f;
    float max_seconds = 0.0f;
    float gain = 0.0f;
    float pan = 0.0f;
    float send = 0.0f;
    float cutoff = 0.0f;  // Hz; 15000 and above is unfiltered
};

// The five-saw chorus through the swept low-pass. `phases` are the oscillators' start phases,
// drawn from the build's random stream when the note was composed.
struct SynthNoteVoice {
    float note = 0.0f;  // MIDI
    float seconds = 0.0f;
    float gain = 0.0f;
    float cutoff = 0.0f;
    float env_amount = 0.0f;
    float width = 0.0f;
    float send = 0.0f;
    std::array<float, 5> phases{};
};

// The swept sine bass with tanh drive; always on the Bass stem, never sent.
struct Synth808Voice {
    float note = 0.0f;  // MIDI
    float seconds = 0.0f;
    float gain = 0.0f;
    float drive = 0.0f;
};

// What a note is, musically, for exporting the beat as notes rather than audio.
struct NoteFacts {
    std::string instrument;   // the bank instrument's name, or "synth" / "808"
    float note = 0.0f;        // MIDI note that sounds, fractions allowed
    float velocity = 0.0f;    // the composed level: the voice's linear gain
    double start_beats = 0;   // from the loop start
    double length_beats = 0;  // how long the voice sounds, before any cut at the loop end
};

struct ScoreEvent {
    std::size_t stem = kDrums;
    std::uint64_t at = 0;  // output frame of the voice's first frame
    std::variant<SampleVoice, SynthNoteVoice, Synth808Voice> voice;
    NoteFacts facts;
};

// Everything the renderer needs to turn a composed beat into its four stems, and the timing
// that relates frames to beats.
struct Score {
    std::uint64_t frames = 0;  // loop length
    float sample_rate = 0.0f;
    float tempo = 0.0f;                      // BPM
    float beat_seconds = 0.0f;               // 60 / tempo
    std::string style_id;                    // picks the reverb and the stem chain's settings
    float stereo_width = 0.0f;               // the style's width before the chain's offset
    std::vector<std::uint64_t> kick_frames;  // kick positions in playing order, for ducking
    std::vector<ScoreEvent> events;          // in playing order: the order voices are summed
};

}  // namespace daxen
