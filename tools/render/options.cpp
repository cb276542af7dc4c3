// Parses and checks the renderer's command line.
#include "options.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "compose/styles.hpp"

namespace daxen::render_cli {

namespace {

// These limits are also spelled out in the help text and the error messages below, so change them
// together.
constexpr std::int32_t kBeatMin = 1;
constexpr std::int32_t kBeatMax = 9999;
constexpr std::int32_t kRateMin = 8000;
constexpr std::int32_t kRateMax = 384000;
constexpr std::int32_t kThreadsMax = 64;

// Compares byte by byte. The length test comes first because the loop indexes `b` by the size of
// `a`, and the casts to unsigned char are needed because std::tolower is undefined for negative
// values.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

// Succeeds only if the whole text is one number that fits T. "48k" stops at the "k" and is
// refused, as are empty text, a leading space or plus sign, and a value out of range for T.
// std::from_chars ignores the locale, so the decimal separator is always a point.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::string sound_list() {
    std::ostringstream out;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        // Each entry begins with its line break, so the list can directly follow a colon and the
        // caller adds the break after it.
        out << "\n  " << i << "  " << styles[i].id << "  \"" << styles[i].display_name << '"';
    }
    return out.str();
}

UsageError error(std::string message) {
    return UsageError{std::move(message) + " (see --help)"};
}

}  // namespace

// Ids must match exactly, display names in any case. Names are tried before numbers, so a sound
// whose id or name is made of digits would win over the index, and the first match in table order
// is returned.
std::optional<std::uint64_t> find_sound(std::string_view text) {
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (text == styles[i].id || equal_ignoring_case(text, styles[i].display_name)) return i;
    }
    // Parsing as unsigned refuses "-1" outright. The bound is strict: with seven sounds, 6 is
    // accepted and 7 is not.
    if (const auto index = parse_number<std::uint64_t>(text); index && *index < styles.size()) {
        return *index;
    }
    return std::nullopt;
}

std::string help_text() {
    return "Usage: daxen-ku-render [--sound SOUND] [--beat N] --out FILE.wav [options]\n"
           "\n"
           "Renders one beat offline, exactly as the plug-in plays it, and prints its title.\n"
           "\n"
           "  --sound SOUND   id, display name or index 0-6 (default soul):" +
           sound_list() +
           "\n"
           "  --beat N        beat number, 1 to 9999 (default 1)\n"
           "  --tempo BPM     tempo in beats per minute (built within 60 to 180);\n"
           "                  without it the style chooses, as in a host without tempo\n"
           "  --rate HZ       sample rate, 8000 to 384000 (default 48000)\n"
           "  --out FILE.wav  the stereo mix\n"
           "  --stems         also write FILE-drums.wav, FILE-bass.wav, FILE-music.wav and\n"
           "                  FILE-voice.wav beside the mix\n"
           "  --format F      float (32-bit float, the default; bit-exact) or 24 (24-bit PCM)\n"
           "  --threads N     build on N threads, 1 to 64 (default: as many as the plug-in);\n"
           "                  the result is the same for every N\n"
           "  --help          show this text\n"
           "\n"
           "Exit codes: 0 on success, 2 on bad input or when a file cannot be written.\n";
}

// Reads the arguments from left to right and stops at the first error or help flag, so "--help"
// wins over mistakes after it but not over those before it. A repeated option overwrites the
// earlier value.
ParseResult parse_options(const std::vector<std::string_view>& args) {
    RenderOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view flag = args[i];
        if (flag == "--help" || flag == "-h") return ShowHelp{};
        if (flag == "--stems") {
            options.stems = true;
            continue;
        }
        // Unknown names are refused before a value is looked for, so a misspelt last option is
        // reported as unknown and not as lacking a value. A new option that takes a value must be
        // added both here and to the chain below.
        if (flag != "--sound" && flag != "--beat" && flag != "--tempo" && flag != "--rate" &&
            flag != "--out" && flag != "--format" && flag != "--threads") {
            return error("unknown option '" + std::string(flag) + "'");
        }
        if (i + 1 >= args.size()) return error(std::string(flag) + " needs a value");
        // Takes the next argument whatever it looks like, so "--beat -1" reaches the range check
        // instead of being read as an option. Advancing `i` keeps the loop from parsing the value
        // again.
        const std::string_view value = args[++i];

        if (flag == "--sound") {
            const auto sound = find_sound(value);
            if (!sound) {
                // Built without error() because the message already lists the valid choices, so
                // the pointer to --help is left out.
                return UsageError{"unknown sound '" + std::string(value) +
                                  "'; choose one of:" + sound_list()};
            }
            options.sound_index = *sound;
        } else if (flag == "--beat") {
            const auto beat = parse_number<std::int32_t>(value);
            if (!beat || *beat < kBeatMin || *beat > kBeatMax) {
                return error("beat must be a whole number from 1 to 9999, not '" +
                             std::string(value) + "'");
            }
            options.beat = *beat;
        } else if (flag == "--tempo") {
            const auto tempo = parse_number<float>(value);
            // std::from_chars accepts "inf" and "nan" for floats, so a successful parse is not
            // enough. No upper limit is applied here: 300 passes and is handed on as given.
            if (!tempo || !std::isfinite(*tempo) || !(*tempo > 0.0f)) {
                return error("tempo must be a positive number of beats per minute, not '" +
                             std::string(value) + "'");
            }
            options.tempo = *tempo;
        } else if (flag == "--rate") {
            const auto rate = parse_number<std::int32_t>(value);
            if (!rate || *rate < kRateMin || *rate > kRateMax) {
                return error("rate must be a whole number of hertz from 8000 to 384000, not '" +
                             std::string(value) + "'");
            }
            options.rate = *rate;
        } else if (flag == "--threads") {
            const auto threads = parse_number<std::int32_t>(value);
            // Zero is refused because RenderOptions uses it to mean that no count was given.
            // Parsing as signed and checking the range first means the cast below cannot wrap.
            if (!threads || *threads < 1 || *threads > kThreadsMax) {
                return error("threads must be a whole number from 1 to 64, not '" +
                             std::string(value) + "'");
            }
            options.threads = static_cast<std::uint32_t>(*threads);
        } else if (flag == "--out") {
            if (value.empty()) return error("--out needs a file name");
            options.out = std::string(value);
        } else if (value == "float") {
            options.format = SampleFormat::float32;
        } else if (value == "24") {
            options.format = SampleFormat::pcm24;
        } else {
            // Only --format can get this far, since the other accepted flags have branches of
            // their own.
            return error("format must be 'float' or '24', not '" + std::string(value) + "'");
        }
    }
    // Checked after the loop because --out may stand anywhere on the command line.
    if (options.out.empty()) return error("--out is required");
    return options;
}

}  // namespace daxen::render_cli
