// Reads note, key and chord spellings and rewrites chords the way the titles spell them.
#include "key_names.hpp"

#include <array>
#include <cctype>

#include "make/titles.hpp"

namespace daxen::cli {

namespace {

// Pitch classes of the natural notes A to G.
constexpr std::array<std::int64_t, 7> kLetterClasses = {9, 11, 0, 2, 4, 5, 7};

// Compared whole and with exact case, so "Am7" and "Amaj7" match while "AM7" and "Am" do not.
constexpr std::array<std::string_view, 3> kChordQualities = {"m7", "maj7", "7"};

// Length of the note name at the start of `text`, 0 when there is none.
std::size_t note_length(std::string_view text) {
    if (text.empty()) return 0;
    // toupper is undefined for negative values other than EOF, and bytes above 127 are negative
    // where char is signed, hence the cast.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return 0;
    // The letter may have either case, but the accidental must be '#' or a small 'b'. "Bb" and
    // "bb" have length 2, while "b" and "B7" have length 1.
    return text.size() > 1 && (text[1] == '#' || text[1] == 'b') ? 2 : 1;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> parse_note(std::string_view text) {
    const std::size_t length = note_length(text);
    // The note must fill the whole text, so "C#7" or a trailing space is refused. Callers with
    // more text cut out the note first.
    if (length == 0 || length != text.size()) return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    std::int64_t pitch_class = kLetterClasses[static_cast<std::size_t>(letter - 'A')];
    if (length == 2) pitch_class += text[1] == '#' ? 1 : -1;
    // Accidentals can step over either end of the octave: Cb is 0 - 1 = -1 and wraps to 11, the
    // class of B, while B# is 11 + 1 = 12 and wraps to 0.
    return (pitch_class + 12) % 12;
}

std::optional<std::int64_t> parse_key(std::string_view text) {
    // "Bbm" could only be B-flat minor; a lone "b" after the letter is the accidental.
    const std::size_t length = note_length(text);
    if (length == 0) return std::nullopt;
    std::string_view quality = text.substr(length);
    // One space at most is dropped, so "F minor" and "F m" pass, but two spaces between note and
    // quality do not.
    if (!quality.empty() && quality.front() == ' ') quality.remove_prefix(1);
    // The single letter is compared with exact case and the words are not: "F MINOR" is accepted,
    // while "FM", a common spelling of F major, is refused.
    if (quality != "m" && !equal_ignoring_case(quality, "min") &&
        !equal_ignoring_case(quality, "minor")) {
        return std::nullopt;
    }
    return parse_note(text.substr(0, length));
}

std::optional<std::string> parse_chord(std::string_view text) {
    const std::size_t length = note_length(text);
    if (length == 0) return std::nullopt;
    const std::string_view quality = text.substr(length);
    for (const std::string_view known : kChordQualities) {
        if (quality == known) {
            // parse_note gets exactly the part that note_length measured, so it has a value here.
            // Going through the pitch class removes the user's spelling: "A#7" and "Bb7" both
            // become class 10, which note_name spells in one way.
            return std::string(note_name(*parse_note(text.substr(0, length)))) +
                   std::string(quality);
        }
    }
    return std::nullopt;
}

std::string check_key(const std::string& text) {
    if (parse_key(text)) return {};
    return "'" + text +
           "' is not a key; every beat is in a minor key: write a note A to G, optionally # or "
           "b, then m, min or minor (for example Fm, F minor, F#m, Gb minor)";
}

std::string check_chord(const std::string& text) {
    if (parse_chord(text)) return {};
    return "'" + text +
           "' is not a chord of the progressions: write a note A to G, optionally # or b, then "
           "m7, maj7 or 7 (for example Am7, Cmaj7, Bb7, A#7)";
}

}  // namespace daxen::cli
