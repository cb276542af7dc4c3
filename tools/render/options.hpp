// Command-line options of the offline renderer and their validation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace daxen::render_cli {

enum class SampleFormat { float32, pcm24 };

struct RenderOptions {
    std::uint64_t sound_index = 0;
    std::int32_t beat = 1;
    std::optional<float> tempo;  // absent: the style chooses
    std::int32_t rate = 48000;
    std::string out;
    bool stems = false;
    SampleFormat format = SampleFormat::float32;
    std::uint32_t threads = 0;  // build threads; 0: as many as the plug-in uses
};

struct ShowHelp {};

// A message for the user; the program exits with code 2.
struct UsageError {
    std::string message;
};

using ParseResult = std::variant<RenderOptions, ShowHelp, UsageError>;

ParseResult parse_options(const std::vector<std::string_view>& args);

// The sound named by an id ("soul"), a display name ("Soul School", any case) or an index.
std::optional<std::uint64_t> find_sound(std::string_view text);

std::string help_text();

}  // namespace daxen::render_cli
