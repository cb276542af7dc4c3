// Key and chord names: note names are counted from C, chord names keep their quality suffix.
#include "make/titles.hpp"

#include <array>
#include <string_view>

namespace daxen {

namespace {

constexpr std::array<std::string_view, 12> kNoteNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                         "F#", "G",  "Ab", "A",  "Bb", "B"};

// The tonic E is pitch class 4.
constexpr std::int64_t kTonicE = 4;

// "m7" from "Em7": the chord name without its leading root letters.
std::string_view quality_suffix(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size() && name[i] >= 'A' && name[i] <= 'G') ++i;
    return name.substr(i);
}

}  // namespace

std::string_view note_name(std::int64_t pitch_class) {
    return kNoteNames[static_cast<std::size_t>(((pitch_class % 12) + 12) % 12)];
}

std::string key_text(std::int32_t transpose) {
    std::string text(note_name(transpose + kTonicE));
    text += " minor";
    return text;
}

std::string chord_name(std::size_t chord_index, std::int32_t transpose) {
    const Chord& chord = chords.at(chord_index);
    std::string text(note_name(transpose + chord.root + kTonicE));
    text += quality_suffix(chord.name);
    return text;
}

std::string chord_text(const Progression& progression, std::int32_t transpose) {
    std::string text;
    for (std::size_t i = 0; i < progression.size(); ++i) {
        if (i > 0) text += " \u00B7 ";
        text += chord_name(progression[i], transpose);
    }
    return text;
}

}  // namespace daxen
