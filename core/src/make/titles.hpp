// The short texts naming a beat's key and its chords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compose/styles.hpp"

namespace daxen {

// Note name of a pitch class; any integer is taken modulo 12 into 0..11.
std::string_view note_name(std::int64_t pitch_class);

// The tonic's name followed by " minor", e.g. "A minor" for transpose 5.
std::string key_text(std::int32_t transpose);

// A chord of the chord table named in the beat's key, e.g. "Bb7" for D7 at transpose 8.
std::string chord_name(std::size_t chord_index, std::int32_t transpose);

// The progression's four chord names joined by " · ".
std::string chord_text(const Progression& progression, std::int32_t transpose);

}  // namespace daxen
