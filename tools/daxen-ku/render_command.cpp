// The render subcommand: options, output naming, one beat or a batch with a progress line.
#include "render_command.hpp"

#include <sys/stat.h>

#include <cctype>
#include <iostream>
#include <string_view>
#include <vector>

#include "beat_title.hpp"
#include "compose/styles.hpp"
#include "exit_codes.hpp"
#include "lib.hpp"
#include "number_ranges.hpp"
#include "output_files.hpp"
#include "pool/thread_pool.hpp"
#include "progress_line.hpp"
#include "sounds.hpp"
#include "wav_encoding.hpp"

namespace daxen::cli {

namespace {

// Declares the render options and carries out a parsed command. add_render_command() ties the
// options to the fields of RenderOptions and attaches checks; run_render() relies on those checks
// when it looks up the sound and the beat range again. It calls render_beat() once, or once per
// beat of a range until one fails. render_beat() opens its outputs, builds and scales the stems,
// encodes and writes them, and commits last, so temporary files are renamed only after every write
// has succeeded.
constexpr std::int32_t kRateMin = 8000;
constexpr std::int32_t kRateMax = 384000;
constexpr unsigned kThreadsMax = 64;
constexpr std::string_view kStemSuffixes[kStemCount] = {"-drums", "-bass", "-music", "-voice"};

CLI::Validator positive_tempo() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            const auto range = parse_tempo_range(text);
            // A single tempo parses as a range with equal ends, so "90" passes while "85-95" and
            // "120-" are refused.
            if (range && range->low == range->high) return {};
            return "tempo must be a positive number of beats per minute, not '" + text + "'";
        },
        "BPM");
}

// "out/soul-1.wav" gives "out/soul-1-drums.wav" and so on.
std::string stem_path(const std::string& mix_path, std::size_t stem) {
    std::string base = mix_path;
    // A name of four characters or fewer has no base left to keep, so it stays whole. "Mix.WAV"
    // gives "Mix-drums.wav" and "take" gives "take-drums.wav".
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        // tolower() is undefined for negative values other than EOF, and char may be signed, hence
        // the cast.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".wav") base.resize(base.size() - 4);
    }
    return base + std::string(kStemSuffixes[stem]) + ".wav";
}

// The main output of the plug-in at unit stem levels: the stems summed in stem order.
std::vector<float> mix_of(const Stems& stems) {
    // The first stem sets the length, so the other three must be at least as long.
    std::vector<float> mix(stems[0].size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        // Float addition is not associative: regrouping these sums could change the last bits of a
        // sample. Starting from 0.0f also turns a sum of negative zeros into positive zero.
        mix[i] = (((0.0f + stems[0][i]) + stems[1][i]) + stems[2][i]) + stems[3][i];
    }
    return mix;
}

// Returns the exit code so that a caller can report and leave in one statement.
int fail(const std::string& message) {
    std::cerr << "daxen-ku render: " << message << '\n';
    return kExitBadInput;
}

// Encodes and writes one WAV file; false with `error` set to the whole message.
bool write_wav(OutputFiles& files, std::size_t n, const std::string& path,
               std::span<const float> stereo, const RenderOptions& options, std::string& error) {
    const SampleFormat format =
        options.format == "24" ? SampleFormat::pcm24 : SampleFormat::float32;
    std::string why;
    const auto bytes = encode_wav(stereo, options.rate, format, why);
    if (!bytes) {
        error = "cannot write '" + path + "': " + why;
        return false;
    }
    if (files.write(n, *bytes)) return true;
    error = files.error();
    return false;
}

// Builds one beat and writes its mix (and stems) to `out`; prints its title on success.
int render_beat(std::uint64_t sound_index, std::int32_t beat, const RenderOptions& options,
                const std::string& out, ProgressLine& progress) {
    auto refuse = [&progress](const std::string& message) {
        // The message goes to the same stream as the progress line and would otherwise be appended
        // to it.
        progress.clear();
        return fail(message);
    };
    // Index 0 is the mix and 1 + s is stem s. The files are opened in this order, so the same
    // index selects a file in write().
    std::vector<std::string> paths = {out};
    if (options.stems) {
        for (std::size_t s = 0; s < kStemCount; ++s) paths.push_back(stem_path(out, s));
    }
    // Any return before commit() destroys this object, which removes the temporary files made so
    // far.
    OutputFiles files;
    for (const std::string& path : paths) {
        if (!files.open(path)) return refuse(files.error());
    }

    const MakeSettings settings{options.threads > 0 ? options.threads : default_build_threads()};
    MakeOutput built = make(shared_bank(), sound_index, beat, options.tempo,
                            static_cast<float>(options.rate), settings);
    // The same scaling the plug-in's worker applies before playing a beat.
    normalize_peak(built.stems);

    std::string error;
    // The mix is summed after the peak scaling, from the same stems that the loop below writes.
    // The loop stops at the first failed write, so error keeps that message.
    bool ok = write_wav(files, 0, paths[0], mix_of(built.stems), options, error);
    for (std::size_t s = 0; ok && options.stems && s < kStemCount; ++s) {
        ok = write_wav(files, 1 + s, paths[1 + s], built.stems[s], options, error);
    }
    if (!ok) return refuse(error);
    if (!files.commit()) return refuse(files.error());

    // The title goes to standard output, but both streams may share one terminal, so the progress
    // line is erased first.
    progress.clear();
    std::cout << title_line(title_of_make(built, sound_index, beat, options.rate)) << std::endl;
    return kExitDone;
}

}  // namespace

// The options keep references to the fields of options, so that object must outlive the parsing of
// app.
CLI::App& add_render_command(CLI::App& app, RenderOptions& options) {
    CLI::App& render = *app.add_subcommand(
        "render", "Renders beats offline, exactly as the plug-in plays them, and prints titles.");
    render
        .add_option("--sound", options.sound,
                    "id, display name or index (default soul): " + sound_choices())
        ->check(CLI::Validator(check_sound, "SOUND"));
    CLI::Option* beat =
        render.add_option("--beat", options.beat, "beat number, 1 to 9999 (default 1)")
            ->check(CLI::Range(kBeatMin, kBeatMax));
    CLI::Option* beats =
        render
            .add_option("--beats", options.beats,
                        "a range of beat numbers, e.g. 1-50, rendered one after another into "
                        "--out-dir")
            ->check(CLI::Validator(check_beat_range, "A-B"));
    render
        .add_option_function<float>(
            "--tempo", [&options](float tempo) { options.tempo = tempo; },
            "tempo in beats per minute (built within 60 to 180); without it the style chooses, "
            "as in a host without tempo")
        ->check(positive_tempo());
    render.add_option("--rate", options.rate, "sample rate in Hz, 8000 to 384000 (default 48000)")
        ->check(CLI::Range(kRateMin, kRateMax));
    CLI::Option* out = render.add_option("--out", options.out, "the stereo mix, FILE.wav");
    CLI::Option* out_dir =
        render.add_option("--out-dir", options.out_dir,
                          "folder for the files of --beats (or --beat), named SOUND-BEAT.wav");
    render.add_flag("--stems", options.stems,
                    "also write FILE-drums.wav, FILE-bass.wav, FILE-music.wav and FILE-voice.wav "
                    "beside the mix");
    render
        .add_option("--format", options.format,
                    "float (32-bit float, the default; bit-exact) or 24 (24-bit PCM)")
        ->check(CLI::IsMember({"float", "24"}));
    render
        .add_option("--threads", options.threads,
                    "build on N threads, 1 to 64 (default: as many as the plug-in); the result "
                    "is the same for every N")
        ->check(CLI::Range(1u, kThreadsMax));
    // Exclusion works both ways: --beats cannot be combined with --beat, nor --out with --out-dir.
    // Giving neither output option passes the parser and is refused in run_render().
    beats->excludes(beat);
    beats->needs(out_dir);
    out->excludes(out_dir);
    render.footer(kExitCodesHelp);
    return render;
}

int run_render(const RenderOptions& options) {
    if (options.out.empty() && options.out_dir.empty())
        return fail("--out or --out-dir is required");
    // The result is dereferenced untested because check_sound has already done this lookup. A
    // caller that fills options without the parser must name a known sound.
    const std::uint64_t sound_index = *find_sound(options.sound);
    if (options.out_dir.empty()) {
        // A single file shows no progress. This object only fills the parameter, and its clear()
        // does nothing because show() is never called.
        ProgressLine none(0);
        return render_beat(sound_index, options.beat, options, options.out, none);
    }

    struct stat info {};
    // stat() follows symbolic links, so a link to a folder is accepted. A missing folder is
    // refused, not created.
    if (::stat(options.out_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return fail("--out-dir '" + options.out_dir + "' is not a folder");
    }
    // --out-dir without --beats is a batch of one: beat 7 gives the range 7 to 7 with a count of
    // 1.
    const BeatRange range = options.beats.empty() ? BeatRange{options.beat, options.beat}
                                                  : *parse_beat_range(options.beats);
    // File names use the id of the style, whichever form --sound was given in.
    const std::string prefix =
        options.out_dir + "/" + std::string(style_for_sound(sound_index).id) + "-";
    ProgressLine progress(range.count());
    for (std::int32_t beat = range.first; beat <= range.last; ++beat) {
        // Counts finished beats, not the current one: for 5-8 the first pass shows 0/4 and the
        // last 3/4.
        progress.show(beat - range.first);
        const std::string out = prefix + std::to_string(beat) + ".wav";
        int code = kExitDone;
        try {
            code = render_beat(sound_index, beat, options, out, progress);
        } catch (...) {
            // An exception bypasses the clear() calls in render_beat(), so the line is removed
            // here before the error travels on.
            progress.clear();
            throw;
        }
        // Later beats are not tried, and the files of beats already committed stay.
        if (code != kExitDone) return code;
    }
    return kExitDone;
}

}  // namespace daxen::cli
