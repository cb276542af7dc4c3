// The midi subcommand: options, composing the beat's score, writing the file atomically.
#include "midi_command.hpp"

#include <iostream>

#include "beat_midi.hpp"
#include "beat_title.hpp"
#include "compose/composition.hpp"
#include "compose/styles.hpp"
#include "exit_codes.hpp"
#include "number_ranges.hpp"
#include "output_files.hpp"
#include "shared_bank.hpp"
#include "sounds.hpp"

namespace daxen::cli {

namespace {

// Composes one beat, writes its notes to a MIDI file and then prints its title. The output is
// opened before the composing starts, so a path that cannot be opened is reported without that
// work. The title comes last, after the commit has succeeded, so a title on standard output means
// that the file was delivered.
constexpr std::int32_t kRateMin = 8000;
constexpr std::int32_t kRateMax = 384000;

// Returns the exit code along with printing, so that a caller can report and leave in one
// statement. Messages go to standard error, which leaves standard output to the title.
int fail(const std::string& message) {
    std::cerr << "daxen-ku midi: " << message << '\n';
    return kExitBadInput;
}

}  // namespace

CLI::App& add_midi_command(CLI::App& app, MidiOptions& options) {
    CLI::App& midi = *app.add_subcommand(
        "midi", "Writes the notes of one beat as a Standard MIDI File and prints its title.");
    midi.add_option("--sound", options.sound,
                    "id, display name or index (default soul): " + sound_choices())
        ->check(CLI::Validator(check_sound, "SOUND"));
    midi.add_option("--beat", options.beat, "beat number, 1 to 9999 (default 1)")
        ->check(CLI::Range(kBeatMin, kBeatMax));
    // The callback leaves the tempo empty when the option is absent, and the empty value is what
    // hands the choice to the style.
    midi.add_option_function<float>(
            "--tempo", [&options](float tempo) { options.tempo = tempo; },
            "tempo in beats per minute (built within 60 to 180); without it the style chooses")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                // A single tempo parses as a range with equal ends; a real range such as 80-100
                // has two different ends and is refused.
                const auto range = parse_tempo_range(text);
                if (range && range->low == range->high) return {};
                return "tempo must be a positive number of beats per minute, not '" + text + "'";
            },
            "BPM"));
    midi.add_option("--rate", options.rate,
                    "sample rate whose frame grid the timing follows, as in a render at that "
                    "rate (default 48000)")
        ->check(CLI::Range(kRateMin, kRateMax));
    midi.add_option("--out", options.out, "the file, FILE.mid")->required();
    midi.footer(
        "Format 1, 480 ticks per quarter note, 24 bars: a tempo track (tempo, 4/4, key\n"
        "signature, section markers), the drums on channel 10, every other part on a channel\n"
        "of its own.\n" +
        std::string(kExitCodesHelp));
    return midi;
}

int run_midi(const MidiOptions& options) {
    // The text is either one that check_sound accepted or the default in MidiOptions. The check
    // does not run on a default, so a new default must be a sound that find_sound knows.
    const std::uint64_t sound_index = *find_sound(options.sound);
    OutputFiles files;
    if (!files.open(options.out)) return fail(files.error());

    const auto rate = static_cast<float>(options.rate);
    const ComposedBeat beat =
        compose_beat(shared_bank(), sound_index, options.beat, options.tempo, rate);
    const std::string name = std::string(style_for_sound(sound_index).display_name) + ", beat " +
                             std::to_string(options.beat);
    // The order matters: the commit is reached only when the write succeeded, and either failure
    // leaves its message in files. Index 0 is the one output opened above.
    if (!files.write(0, beat_midi(beat, name)) || !files.commit()) return fail(files.error());
    // The title is made from the plan of the composed beat, so it shows the tempo the beat was
    // built at, which can differ from the one asked for.
    std::cout << title_line(title_of_plan(beat.plan, sound_index, options.beat, options.rate))
              << std::endl;
    return kExitDone;
}

}  // namespace daxen::cli
