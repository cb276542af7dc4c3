// The find subcommand: options into a catalogue query, results as aligned text, TSV or JSON.
#include "find_command.hpp"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "catalogue.hpp"
#include "compose/styles.hpp"
#include "exit_codes.hpp"
#include "key_names.hpp"
#include "number_ranges.hpp"
#include "sounds.hpp"

namespace daxen::cli {

namespace {

// Declares the options of the search with a check on each, turns the accepted texts into a
// catalogue query and prints the beats found in one of three formats. Text and TSV output share
// row_of and so have the same column order, while JSON lines are put together member by member.
// The exit code depends on whether standard output took everything, not on whether a beat was
// found.
constexpr std::int32_t kRateMin = 8000;
constexpr std::int32_t kRateMax = 384000;

using Row = std::vector<std::string>;

// The order of the cells is shared knowledge: the heading row and kRight in print_text, and the
// header line in print_tsv, must change together with it. print_tsv also relies on the sound being
// cell 0.
Row row_of(const BeatTitle& title) {
    return {std::string(style_for_sound(title.sound_index).display_name),
            std::to_string(title.beat),
            format_number(title.tempo, 2),
            title.key,
            title.chords,
            std::to_string(title.bars),
            format_number(title.seconds, 2)};
}

// Characters on screen of UTF-8 text: every byte except continuation bytes.
std::size_t display_width(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // The dot between chord names is the two bytes C2 B7 in UTF-8. B7 masked with C0 gives 80
        // and is skipped, so the dot counts as one column; counting bytes would make the chords
        // column too wide and shift the cells after it.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void print_text(const std::vector<BeatTitle>& titles) {
    // The headings are a row like the others, so they take part in the widths, and a search
    // without matches still prints them.
    std::vector<Row> rows = {{"SOUND", "BEAT", "BPM", "KEY", "CHORDS", "BARS", "SECONDS"}};
    for (const BeatTitle& title : titles) rows.push_back(row_of(title));
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], display_width(row[c]));
        }
    }
    // Numbers are aligned to the right, words to the left.
    constexpr bool kRight[] = {false, true, true, false, false, true, true};
    std::string line;
    for (const Row& row : rows) {
        line.clear();
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The widths were taken as the maximum over these same rows, so the subtraction cannot
            // go below zero.
            const std::string pad(widths[c] - display_width(row[c]), ' ');
            if (c > 0) line += "  ";
            // Left-aligned cells are padded only when another column follows, which keeps spaces
            // off the end of a line.
            line += kRight[c] ? pad + row[c] : row[c] + (c + 1 < row.size() ? pad : "");
        }
        std::cout << line << '\n';
    }
}

void print_tsv(const std::vector<BeatTitle>& titles) {
    std::cout << "sound\tbeat\ttempo\tkey\tchords\tbars\tseconds\n";
    for (const BeatTitle& title : titles) {
        Row row = row_of(title);
        // The display name from row_of gives way to the style's id here, one of the forms that
        // --sound takes.
        row[0] = style_for_sound(title.sound_index).id;
        for (std::size_t c = 0; c < row.size(); ++c) std::cout << (c ? "\t" : "") << row[c];
        std::cout << '\n';
    }
}

// A JSON string, escaped by the JSON library.
std::string json_string(std::string_view text) {
    return nlohmann::json(text).dump();
}

// One object per line. The numbers are written as the titles round them (97.3, not
// 97.30000305175781), so the lines are assembled here and only the strings go through the
// library.
void print_json(const std::vector<BeatTitle>& titles) {
    std::string line;
    auto member = [&line](std::string_view name, const std::string& value) {
        // An empty line means that this is the first member, so it opens the object; later members
        // start with a comma. The value must already be JSON text, which is why strings pass
        // through json_string first. The loop clears the line before each beat and adds the
        // closing brace when printing.
        line.append(line.empty() ? "{\"" : ",\"").append(name).append("\":").append(value);
    };
    for (const BeatTitle& title : titles) {
        const Style& style = style_for_sound(title.sound_index);
        line.clear();
        member("sound", json_string(style.id));
        member("name", json_string(style.display_name));
        member("beat", std::to_string(title.beat));
        member("tempo", format_number(title.tempo, 2));
        member("key", json_string(title.key));
        std::string chords = "[";
        for (const std::string& chord : chord_names(title)) {
            // The text starts as the opening bracket alone, so a size above 1 means that a chord
            // is already in the list and a comma is due.
            chords.append(chords.size() > 1 ? "," : "").append(json_string(chord));
        }
        member("chords", chords.append("]"));
        member("bars", std::to_string(title.bars));
        member("seconds", format_number(title.seconds, 2));
        member("title", json_string(title_line(title)));
        std::cout << line << "}\n";
    }
}

}  // namespace

// The options are bound by reference and filled in during parsing, so the FindOptions object must
// outlive the parse. The returned subcommand lets the caller ask whether it was the one chosen.
CLI::App& add_find_command(CLI::App& app, FindOptions& options) {
    CLI::App& find = *app.add_subcommand(
        "find", "Lists the beats of the catalogue that match every filter given.");
    // The delimiter lets one argument carry several sounds separated by commas. Keys and chords
    // have none, so each of them is an argument of its own.
    find.add_option("--sound", options.sounds,
                    "one or several sounds (id, display name or index): " + sound_choices())
        ->check(CLI::Validator(check_sound, "SOUND"))
        ->delimiter(',');
    find.add_option("--key", options.keys,
                    "one or several minor keys: Fm, F minor, F#m, Gb minor (enharmonic "
                    "spellings match)")
        ->check(CLI::Validator(check_key, "KEY"));
    find.add_option("--tempo", options.tempo,
                    "the beat's own tempo: T, A-B, A- (at least A) or -B (at most B)")
        ->check(CLI::Validator(check_tempo_range, "BPM"));
    // Setting the value through a callback leaves host_tempo empty when the option is absent,
    // which a plain number could not express.
    find.add_option_function<float>(
            "--host-tempo", [&options](float tempo) { options.host_tempo = tempo; },
            "plan the beats at this host tempo, as the plug-in would build them")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                // The range parser is reused for a single number, which has equal ends. A range
                // such as 80-100 parses as well, but its ends differ and it is refused.
                const auto range = parse_tempo_range(text);
                if (range && range->low == range->high) return {};
                return "host tempo must be a positive number of beats per minute, not '" + text +
                       "'";
            },
            "BPM"));
    find.add_option("--chord", options.chords,
                    "one or several chords that must all occur in the progression: Am7, Cmaj7, "
                    "Bb7 (enharmonic spellings match)")
        ->check(CLI::Validator(check_chord, "CHORD"));
    find.add_option("--beats", options.beats, "beat numbers: N or A-B (default 1-9999)")
        ->check(CLI::Validator(check_beat_range, "A-B"));
    find.add_option("--limit", options.limit, "at most this many beats")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                // Only digits may occur and at least one must not be 0. Zero is refused because
                // the query reads a limit of 0 as no limit; an empty text fails the second
                // condition.
                if (text.find_first_not_of("0123456789") == std::string::npos &&
                    text.find_first_not_of('0') != std::string::npos) {
                    return {};
                }
                return "limit must be a whole number of at least 1, not '" + text + "'";
            },
            "N"));
    find.add_option("--rate", options.rate,
                    "sample rate the loop length in seconds is counted at (default 48000)")
        ->check(CLI::Range(kRateMin, kRateMax));
    find.add_option("--format", options.format,
                    "text (aligned columns, the default), tsv (tab-separated with a header) or "
                    "json (one object per line)")
        ->check(CLI::IsMember({"text", "tsv", "json"}));
    find.footer(kExitCodesHelp);
    return find;
}

// Expects options that have been through the parser. Keys and chords are dereferenced without a
// test because check_key and check_chord refuse every text for which parse_key or parse_chord
// returns nothing.
int run_find(const FindOptions& options) {
    CatalogueQuery query;
    for (const std::string& sound : options.sounds) query.sounds.push_back(*find_sound(sound));
    for (const std::string& key : options.keys) query.key_tonics.push_back(*parse_key(key));
    for (const std::string& chord : options.chords) query.chords.push_back(*parse_chord(chord));
    // An empty text leaves the query's default in place: no tempo filter here, and the default
    // BeatRange on the next line.
    if (!options.tempo.empty()) query.tempo = parse_tempo_range(options.tempo);
    if (!options.beats.empty()) query.beats = *parse_beat_range(options.beats);
    query.host_tempo = options.host_tempo;
    query.rate = options.rate;
    query.limit = options.limit;

    const std::vector<BeatTitle> titles = search_catalogue(query);
    if (options.format == "tsv") {
        print_tsv(titles);
    } else if (options.format == "json") {
        print_json(titles);
    } else {
        print_text(titles);
    }
    std::cout.flush();
    // The flush has to come before this test, since a failed write of buffered output shows in the
    // stream's state only once the buffer is written out.
    return std::cout ? kExitDone : kExitBadInput;
}

}  // namespace daxen::cli
