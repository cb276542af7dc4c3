// Builds beat titles from the plan's tempo, key, progression and loop length.
#include "beat_title.hpp"

#include <cstdio>
#include <string_view>

#include "compose/arrangement.hpp"
#include "compose/styles.hpp"
#include "make/titles.hpp"

namespace daxen::cli {

// Gathers the parts of a beat's title into one BeatTitle record and turns that record into text.
// The record comes either from a plan, whose key and chords are spelled here from its
// transposition and progression, or from a finished build, which already carries those texts.
// title_line and chord_names then work on the record without knowing which of the two filled it.
BeatTitle title_of_plan(const BeatPlan& plan, std::uint64_t sound_index, std::int32_t beat,
                        std::int32_t rate) {
    BeatTitle title;
    title.sound_index = sound_index;
    title.beat = beat;
    title.tempo = plan.tempo;
    title.key = key_text(plan.transpose);
    title.chords = chord_text(plan.progression, plan.transpose);
    title.bars = kBars;
    title.seconds = static_cast<double>(plan.frames) / rate;
    return title;
}

BeatTitle title_of_make(const MakeOutput& out, std::uint64_t sound_index, std::int32_t beat,
                        std::int32_t rate) {
    BeatTitle title;
    title.sound_index = sound_index;
    title.beat = beat;
    title.tempo = out.tempo;
    title.key = out.key_text;
    title.chords = out.chord_text;
    title.bars = out.bars;
    title.seconds = static_cast<double>(out.frames) / rate;
    return title;
}

std::string format_number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Zeros are stripped only behind a decimal point, so 120 printed with no decimals stays 120
    // and does not shrink to 12. With two decimals, 97.30 becomes 97.3, while 89.00 loses both
    // zeros and then the bare point.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::vector<std::string> chord_names(const BeatTitle& title) {
    constexpr std::string_view kSeparator = " \u00B7 ";
    std::vector<std::string> names;
    std::string_view rest = title.chords;
    for (std::size_t at = rest.find(kSeparator); at != std::string_view::npos;
         at = rest.find(kSeparator)) {
        names.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + kSeparator.size());
    }
    // What follows the last separator is a name too, so three separators give four names. A text
    // without a separator, even an empty one, gives exactly one entry.
    names.emplace_back(rest);
    return names;
}

std::string title_line(const BeatTitle& title) {
    return std::string(style_for_sound(title.sound_index).display_name) + ", beat " +
           std::to_string(title.beat) + ": " + format_number(title.tempo, 2) + " BPM, " +
           title.key + ", " + title.chords + ", " + std::to_string(title.bars) + " bars, " +
           format_number(title.seconds, 2) + " s";
}

}  // namespace daxen::cli
