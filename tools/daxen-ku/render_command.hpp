// `daxen-ku render`: builds beats offline, exactly as the plug-in plays them, as WAV files.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace daxen::cli {

struct RenderOptions {
    std::string sound = "soul";
    std::int32_t beat = 1;
    std::string beats;           // a range of beat numbers for a batch; empty: one beat
    std::optional<float> tempo;  // absent: the style chooses
    std::int32_t rate = 48000;
    std::string out;      // the mix of one beat
    std::string out_dir;  // the folder of a batch, files named after sound and beat
    bool stems = false;
    std::string format = "float";
    unsigned threads = 0;  // build threads; 0: as many as the plug-in uses
};

// Adds the subcommand and its options to `app`; parsed values land in `options`.
CLI::App& add_render_command(CLI::App& app, RenderOptions& options);

// Runs a parsed command line; returns the exit code. Throws when a build fails.
int run_render(const RenderOptions& options);

}  // namespace daxen::cli
