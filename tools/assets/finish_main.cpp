// daxen-ku-finish: turns one rendered source into a finished bank recording (float WAV).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include "audio_file.hpp"
#include "finish.hpp"
#include "levels.hpp"

namespace {

// Takes one sound file through the whole finish: option pairs become settings, the first channel
// is shaped to exactly the asked number of frames, and the result is written as mono float. The
// printed peak is measured on the finished samples, after gain, fades and DC removal. Bad
// arguments end with status 2 before any file is opened; a failed read or write ends with 1.
constexpr const char* kUsage =
    "usage: daxen-ku-finish IN.wav OUT.wav --frames N [--gain-db DB] [--fade-in S]\n"
    "                       [--fade-out S] [--highpass HZ]\n"
    "Prints the finished recording's peak in dBFS.\n";

bool parse_number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12x" stops before the terminator, and "inf", "nan" or an
    // overflowing "1e999" is not finite.
    return !text.empty() && *end == '\0' && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
    // Options come in name and value pairs after the two paths, which is what lets the loop below
    // read argv[i + 1].
    if (argc < 3 || (argc - 3) % 2 != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The keys double as the list of accepted option names; an unknown name is refused, not added.
    std::map<std::string, double> options = {{"--frames", 0.0},
                                             {"--gain-db", 0.0},
                                             {"--fade-in", 0.0},
                                             {"--fade-out", 0.0},
                                             {"--highpass", 0.0}};
    for (int i = 3; i < argc; i += 2) {
        const auto option = options.find(argv[i]);
        if (option == options.end() || !parse_number(argv[i + 1], option->second)) {
            std::fprintf(stderr, "daxen-ku-finish: bad option %s %s\n%s", argv[i], argv[i + 1],
                         kUsage);
            return 2;
        }
    }
    // Fractions are cut off later, so 0.5 would become zero frames and is refused here.
    if (!(options["--frames"] >= 1.0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const daxen::AudioFile in = daxen::read_audio_file(argv[1]);
        daxen::FinishSettings settings;
        settings.frames = static_cast<std::size_t>(options["--frames"]);
        // Decibels of amplitude to a linear factor: 20 dB gives 10, 0 dB gives 1.
        settings.gain = std::pow(10.0, options["--gain-db"] / 20.0);
        settings.fade_in_seconds = options["--fade-in"];
        settings.fade_out_seconds = options["--fade-out"];
        settings.highpass_hz = options["--highpass"];
        const std::vector<float> out =
            daxen::finish_recording(daxen::first_channel(in), in.rate, settings);
        daxen::write_float_wav(argv[2], out, static_cast<int>(in.rate));
        const double peak = daxen::measure_levels(out, in.rate).peak;
        std::printf("%.4f\n", daxen::amplitude_db(peak));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "daxen-ku-finish: %s\n", e.what());
        return 1;
    }
    return 0;
}
