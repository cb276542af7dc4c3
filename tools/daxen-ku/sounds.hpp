// The seven sounds as the command line names them: id, display name or index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daxen::cli {

// The sound named by an id ("soul"), a display name ("Soul School", any case) or an index.
std::optional<std::uint64_t> find_sound(std::string_view text);

// One line listing every sound: `0 soul "Soul School", 1 orchestra "Orchestra", ...`.
std::string sound_choices();

// The CLI11 check for a --sound value: empty when valid, else the message.
std::string check_sound(const std::string& text);

}  // namespace daxen::cli
