// daxen-ku-check: the finish checks on recordings; prints every fault, fails if there is one.
#include <cstdio>
#include <exception>

#include "audio_file.hpp"
#include "checks.hpp"

// Runs the finish checks on the first channel of every path given and prints one line per fault.
// An unreadable file is reported and the loop goes on. The exit status is 2 without arguments, 1
// after a fault or failure, else 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: daxen-ku-check FILE...\n", stderr);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            const daxen::AudioFile file = daxen::read_audio_file(argv[i]);
            for (const std::string& fault :
                 daxen::recording_faults(daxen::first_channel(file), file.rate)) {
                std::printf("%s: %s\n", argv[i], fault.c_str());
                status = 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "daxen-ku-check: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}
