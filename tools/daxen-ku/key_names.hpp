// Keys and chords as users spell them: "F minor", "Fm", "F#m", "Gb minor"; "Bb7", "A#7".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daxen::cli {

// Pitch class (0 = C) of a note name: a letter A to G (either case), then at most one
// accidental, '#' or 'b'. Enharmonic spellings give the same class: F# and Gb are 6.
std::optional<std::int64_t> parse_note(std::string_view text);

// Pitch class of a minor key's tonic: a note, then "m", or "min" or "minor" (any case, an
// optional space before). Every beat is in a minor key, so "F" and "F major" are refused.
std::optional<std::int64_t> parse_key(std::string_view text);

// A chord in the beat titles' own spelling ("A#7" gives "Bb7"): a note, then one of the
// qualities the progressions use: "m7", "maj7" or "7".
std::optional<std::string> parse_chord(std::string_view text);

// CLI11 checks: empty when valid, else a message listing the accepted forms.
std::string check_key(const std::string& text);
std::string check_chord(const std::string& text);

}  // namespace daxen::cli
