// `daxen-ku find`: searches the catalogue of beats by sound, key, tempo, chords and number.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace daxen::cli {

struct FindOptions {
    std::vector<std::string> sounds;
    std::vector<std::string> keys;
    std::vector<std::string> chords;
    std::string tempo;  // a tempo or a range; empty: any
    std::optional<float> host_tempo;
    std::string beats;  // a range; empty: all
    std::size_t limit = 0;
    std::int32_t rate = 48000;
    std::string format = "text";
};

CLI::App& add_find_command(CLI::App& app, FindOptions& options);

// Prints the matching beats to standard output; returns the exit code.
int run_find(const FindOptions& options);

}  // namespace daxen::cli
