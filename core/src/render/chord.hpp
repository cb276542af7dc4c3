// Chords: chorus notes that start at one frame, with the sample voices among them, rendered
// together with the same result as one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "render/mixer.hpp"

namespace daxen {

// Chorus notes a chord renders side by side at most.
inline constexpr std::size_t kChordNotes = 4;

// One voice of a chord: a chorus note when `note` is set, else the sample voice `sample`.
struct ChordPart {
    std::size_t stem;
    const SynthNoteVoice* note;
    const SampleVoice* sample;
};

// Renders `parts` in order, every one starting at output frame `at` and written only inside
// `window`, with the same result as rendering them one after another; the chorus notes (at most
// kChordNotes) are computed side by side.
void render_chord(Mixer& m, std::uint64_t at, std::span<const ChordPart> parts,
                  FrameWindow window = {});

}  // namespace daxen
