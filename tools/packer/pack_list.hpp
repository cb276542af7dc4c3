// The packer's input list: one recording per line as "name pitch path".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace daxen {

struct ListedRecording {
    std::string name;
    std::string pitch;  // copied verbatim into the manifest
    std::filesystem::path path;
    std::size_t line = 0;  // 1-based line in the list, for messages
};

// Parses a list. Blank lines and lines whose first non-blank character is '#' are ignored;
// the path is the rest of the line after the pitch (so it may hold spaces) and is taken
// relative to `base` unless absolute. Throws std::runtime_error naming `list_name` and the
// line for a malformed line or a pitch that is not a finite number.
std::vector<ListedRecording> parse_pack_list(std::string_view text, std::string_view list_name,
                                             const std::filesystem::path& base);

}  // namespace daxen
