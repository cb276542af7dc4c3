// daxen-ku-render: builds one beat offline, exactly as the plug-in plays it, and writes WAV files.
#include <cctype>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compose/styles.hpp"
#include "lib.hpp"
#include "options.hpp"
#include "pool/thread_pool.hpp"
#include "wav_output.hpp"

namespace {

using namespace daxen;
using namespace daxen::render_cli;

constexpr int kExitBadInput = 2;
constexpr int kExitFailure = 1;
// Indexed by stem number, so the order must match the order of the stems in `Stems`; a stem added
// there needs a suffix here.
constexpr std::string_view kStemSuffixes[kStemCount] = {"-drums", "-bass", "-music", "-voice"};

// "out/soul-1.wav" gives "out/soul-1-drums.wav" and so on.
std::string stem_path(const std::string& mix_path, std::size_t stem) {
    std::string base = mix_path;
    // Only a final ".wav" in any letter case is dropped: "Beat.WAV" gives "Beat-drums.wav", while
    // "beat.aif" keeps its ending and gives "beat.aif-drums.wav". A name of four characters or
    // fewer is kept whole, so the base never becomes empty.
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".wav") base.resize(base.size() - 4);
    }
    return base + std::string(kStemSuffixes[stem]) + ".wav";
}

// The main output of the plug-in at unit stem levels: the stems summed in stem order.
std::vector<float> mix_of(const Stems& stems) {
    std::vector<float> mix(stems[0].size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        // Float addition is not associative, so regrouping or reordering these terms can change
        // the last bits of the mix. Starting from 0.0f also turns a sum of negative zeros into
        // positive zero. Each stem must be at least as long as the first.
        mix[i] = (((0.0f + stems[0][i]) + stems[1][i]) + stems[2][i]) + stems[3][i];
    }
    return mix;
}

std::string format_number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Zeros are trimmed only after a decimal point: 92.50 becomes "92.5" and 120.00 becomes "120",
    // but "120" printed with no decimals keeps its zero.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string title_line(const RenderOptions& options, const MakeOutput& out) {
    const double seconds = static_cast<double>(out.frames) / options.rate;
    return std::string(styles[options.sound_index].display_name) + ", beat " +
           std::to_string(options.beat) + ": " + format_number(out.tempo, 2) + " BPM, " +
           out.key_text + ", " + out.chord_text + ", " + std::to_string(out.bars) + " bars, " +
           format_number(seconds, 2) + " s";
}

int fail(int code, const std::string& message) {
    std::cerr << "daxen-ku-render: " << message << '\n';
    return code;
}

int run(const RenderOptions& options) {
    // Any early return below destroys `files`, which removes the temporary files. The mix is
    // opened first and the stems follow in order, which fixes the indexes used for writing: 0 for
    // the mix, 1 + s for stem s.
    StagedWavFiles files(options.format, options.rate);
    if (!files.open(options.out)) return fail(kExitBadInput, files.error());
    if (options.stems) {
        for (std::size_t s = 0; s < kStemCount; ++s) {
            if (!files.open(stem_path(options.out, s))) return fail(kExitBadInput, files.error());
        }
    }

    const MakeSettings settings{options.threads > 0 ? options.threads : default_build_threads()};
    MakeOutput out = make(shared_bank(), options.sound_index, options.beat, options.tempo,
                          static_cast<float>(options.rate), settings);
    // The same scaling the plug-in's worker applies before playing a beat.
    normalize_peak(out.stems);

    // The mix is summed after the peak scaling, so the written stems still add up to the written
    // mix.
    bool ok = files.write(0, mix_of(out.stems));
    if (options.stems) {
        for (std::size_t s = 0; ok && s < kStemCount; ++s) ok = files.write(1 + s, out.stems[s]);
    }
    // A failed write short-circuits past commit(), so no target is touched.
    if (!ok || !files.commit()) return fail(kExitBadInput, files.error());
    std::cout << title_line(options, out) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParseResult parsed = parse_options(args);
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::cout << help_text();
        return 0;
    }
    if (const auto* bad = std::get_if<UsageError>(&parsed))
        return fail(kExitBadInput, bad->message);
    try {
        // Help and usage errors have already returned, so the variant can only hold RenderOptions
        // here.
        return run(std::get<RenderOptions>(parsed));
    } catch (const std::exception& e) {
        return fail(kExitFailure, std::string("build failed: ") + e.what());
    }
}
