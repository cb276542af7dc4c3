// Command line: prints the measured MIDI pitch of the first channel of a sound file.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pitch.hpp"

// Parses an optional mode switch, a file and an expected note, loads the whole file, and passes
// its first channel to one of two pitch measurements. The result goes to standard output and
// messages to standard error. Exit status is 2 for bad arguments and 1 when the file cannot be
// opened or no pitch is found.
int main(int argc, char** argv) {
    // --strike: the principal partial of a tuned drum instead of the harmonic pitch.
    const bool strike = argc == 4 && std::string(argv[1]) == "--strike";
    if (strike) {
        // Drops the switch so that FILE and NOTE sit at positions 1 and 2 in both modes.
        --argc;
        ++argv;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: daxen-ku-pitch [--strike] FILE NOTE\n");
        return 2;
    }
    char* end = nullptr;
    const double note = std::strtod(argv[2], &end);
    // The first test catches text with no number at its start, the second trailing characters as
    // in "60x".
    if (end == argv[2] || *end != '\0') {
        std::fprintf(stderr, "daxen-ku-pitch: NOTE must be a MIDI note number, got '%s'\n",
                     argv[2]);
        return 2;
    }

    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "daxen-ku-pitch: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);

    // Sized by the frames actually read, which can be fewer than the header announced.
    std::vector<float> first_channel(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < first_channel.size(); ++i)
        first_channel[i] = interleaved[i * static_cast<std::size_t>(info.channels)];

    const auto pitch = strike ? daxen::measure_strike_pitch(first_channel, info.samplerate, note)
                              : daxen::measure_pitch(first_channel, info.samplerate, note);
    if (!pitch) {
        std::fprintf(stderr, "daxen-ku-pitch: no pitch found in %s near %s\n", argv[1], argv[2]);
        return 1;
    }
    // Seventeen significant digits let a double be read back exactly.
    std::printf("%.17g\n", *pitch);
    return 0;
}
