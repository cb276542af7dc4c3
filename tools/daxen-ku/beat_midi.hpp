// A composed beat as a Standard MIDI File: a tempo track, then one track per part.
#pragma once

#include <string_view>
#include <vector>

#include "compose/composition.hpp"

namespace daxen::cli {

inline constexpr unsigned kTicksPerQuarter = 480;

// Format 1 at 480 ticks per quarter note, 24 bars of 4/4. The first track holds the name,
// the tempo, the time and key signatures and a marker at each section. Then one track per
// part, in stem order: the drum instruments of the Drums stem on channel 10 with General MIDI
// drum keys, and every other instrument of each stem on a channel of its own with a General
// MIDI program. Notes sound at the score's pitches rounded to semitones, with velocities
// 127 * sqrt(gain) (the General MIDI velocity curve) and the score's start and length.
std::vector<unsigned char> beat_midi(const ComposedBeat& beat, std::string_view name);

}  // namespace daxen::cli
