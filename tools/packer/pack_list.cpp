// Parsing of the packer's input list.
#include "pack_list.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace daxen {
namespace {

// Splits the list text into lines and each line into a name, a pitch and a remaining path, using
// string views that shrink from the front as parts are consumed. Carriage return counts as blank,
// so lists with CRLF line ends parse the same way. The first malformed line aborts the parse with
// an exception.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Removes the token from rest, leaving the blanks after it for the next trim. It returns an empty
// view when nothing is left, so missing fields are noticed by the caller.
std::string_view take_token(std::string_view& rest) {
    rest = trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    const std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

// Accepts exactly what the bank's manifest reader accepts as a pitch.
bool is_pitch(std::string_view token) {
    // Comparing ptr with last rejects trailing text such as "60x". The finiteness test is needed
    // because from_chars also parses "inf" and "nan".
    float value = 0.0f;
    const char* last = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), last, value);
    return ec == std::errc{} && ptr == last && std::isfinite(value);
}

}  // namespace

std::vector<ListedRecording> parse_pack_list(std::string_view text, std::string_view list_name,
                                             const std::filesystem::path& base) {
    std::vector<ListedRecording> recordings;
    std::size_t line_number = 0;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = trim(text.substr(0, lf));
        // Without a line feed the rest of the text is consumed, which ends the loop.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        // Counted before the skip below, so that reported numbers include blank and comment lines.
        ++line_number;
        if (line.empty() || line.front() == '#') continue;

        const auto fail = [&](const std::string& problem) {
            throw std::runtime_error(std::string(list_name) + ":" + std::to_string(line_number) +
                                     ": " + problem);
        };
        ListedRecording recording;
        recording.line = line_number;
        recording.name = take_token(line);
        recording.pitch = take_token(line);
        const std::string_view path = trim(line);
        // This comes before the pitch check, so a line holding just a name gets the format
        // message. "kick 36 a b.wav" passes with the path "a b.wav".
        if (path.empty()) fail("expected \"name pitch path\"");
        if (!is_pitch(recording.pitch)) fail("pitch \"" + recording.pitch + "\" is not a number");
        recording.path = base / std::filesystem::path(path);  // an absolute path replaces base
        recordings.push_back(std::move(recording));
    }
    return recordings;
}

}  // namespace daxen
