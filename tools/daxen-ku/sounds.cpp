// Sound names: ids match exactly, display names ignoring case, indices 0 to 6.
#include "sounds.hpp"

#include <cctype>
#include <charconv>

#include "compose/styles.hpp"

namespace daxen::cli {

namespace {

// Resolves the text of a sound option to an index into styles and lists the choices. find_sound()
// tries ids and display names first and only then reads the text as a number. check_sound() runs
// the same lookup and puts the list from sound_choices() into its message on failure.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> find_sound(std::string_view text) {
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (text == styles[i].id || equal_ignoring_case(text, styles[i].display_name)) return i;
    }
    std::uint64_t index = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, index);
    // The number must fill the whole text, so "3x" fails. An unsigned from_chars takes no minus
    // sign, so "-1" fails too.
    if (ec == std::errc{} && ptr == end && index < styles.size()) return index;
    return std::nullopt;
}

std::string sound_choices() {
    std::string out;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(i) + " " + std::string(styles[i].id) + " \"" +
               std::string(styles[i].display_name) + '"';
    }
    return out;
}

std::string check_sound(const std::string& text) {
    if (find_sound(text)) return {};
    return "unknown sound '" + text + "'; choose one of: " + sound_choices();
}

}  // namespace daxen::cli
