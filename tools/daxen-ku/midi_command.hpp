// `daxen-ku midi`: writes the notes of one beat as a Standard MIDI File.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace daxen::cli {

struct MidiOptions {
    std::string sound = "soul";
    std::int32_t beat = 1;
    std::optional<float> tempo;  // absent: the style chooses
    std::int32_t rate = 48000;   // the frame grid the composer's timing is counted on
    std::string out;
};

CLI::App& add_midi_command(CLI::App& app, MidiOptions& options);

// Composes the beat (no audio) and writes the file; returns the exit code.
int run_midi(const MidiOptions& options);

}  // namespace daxen::cli
