// The seven styles and the constant chord, progression and kick-pattern tables they choose from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace daxen {

struct Style {
    std::string_view id;            // selects every per-style table and branch
    std::string_view display_name;  // shown to the user as the `Sound` choice
    float tempo_min;                // BPM range used when the host gives no tempo
    float tempo_max;
    std::int32_t transpose_min;  // inclusive key range, semitones above E
    std::int32_t transpose_max;
    float swing;  // 0.5 is straight
    float stereo_width;
};

inline constexpr std::size_t kStyleCount = 7;
extern const std::array<Style, kStyleCount> styles;

// The style row for a sound index: index mod 7.
const Style& style_for_sound(std::uint64_t sound_index);

// Behaviour is chosen by the id text; ids not in the tables behave like gospel.
enum class StyleKind { soul, orchestra, stadium, cold, maximal, industrial, gospel };
StyleKind style_kind(std::string_view id);

struct Chord {
    std::array<std::int32_t, 4> tones;  // semitones above the tonic E, before transposition
    std::int64_t root;                  // semitones above E
    std::string_view name;              // the chord's name in E minor
};

inline constexpr std::size_t kChordCount = 6;
extern const std::array<Chord, kChordCount> chords;

// A four-chord progression as indices into `chords`.
using Progression = std::array<std::size_t, 4>;
extern const std::array<Progression, 10> progressions;

// The `progressions` rows a style may use, in drawing order.
std::span<const std::size_t> progression_choices(StyleKind kind);

// Kick patterns: step positions in sixteenths over two bars (0-15 even bar, 16-31 odd bar).
using KickPattern = std::span<const float>;
std::span<const KickPattern> kick_patterns(StyleKind kind);

}  // namespace daxen
