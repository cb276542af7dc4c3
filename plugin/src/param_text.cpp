// Value texts and typed-entry parsers of the three parameter kinds.
#include "param_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sound_style.hpp"

namespace daxen {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's characters, so it must not outlive them; text of spaces
// alone comes back empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool is_unit_char(char c) {
    return c == ' ' || c == 'd' || c == 'D' || c == 'b' || c == 'B' || c == 'f' || c == 'F' ||
           c == 's' || c == 'S';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

float db_to_gain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// A gain of 0 gives minus infinity and a negative one NaN; gain_text filters both out before
// calling.
float gain_to_db(float gain) {
    return 20.0f * std::log10(gain);
}

std::string gain_text(float gain) {
    // Written as a negated comparison so that NaN also ends here.
    if (!(gain >= 0.00001f)) return "-inf";
    // Rounding whole tenths first settles ties away from zero: 0.25 dB becomes 2.5, then 3, and
    // prints "0.3", where "%.1f" alone would print "0.2".
    double tenths = std::round(static_cast<double>(gain_to_db(gain)) * 10.0);
    if (tenths == 0.0) tenths = 0.0;  // never "-0.0"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", tenths / 10.0);
    return buffer;
}

std::optional<float> parse_gain(std::string_view text) {
    while (!text.empty() && is_unit_char(text.back())) text.remove_suffix(1);
    // The "-inf" that gain_text writes has already lost its "f" to the loop above.
    if (text.size() == 3 && text[0] == '-' && lower(text[1]) == 'i' && lower(text[2]) == 'n') {
        return 0.0f;
    }
    // from_chars accepts a minus sign but no plus, so "+6 dB", by now "+6", must become "6".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float db = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), db);
    // Requiring the whole text to be consumed rejects entries such as "6x".
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // NaN fails this comparison too and gives 0.
    return db > -100.0f ? db_to_gain(db) : 0.0f;
}

std::string sound_text(std::int32_t index) {
    // Out-of-range indices take the nearest style: -1 gives entry 0.
    const auto last = static_cast<std::int32_t>(kSoundStyles.size()) - 1;
    return std::string(kSoundStyles[static_cast<std::size_t>(std::clamp(index, 0, last))].name);
}

std::optional<std::int32_t> parse_sound(std::string_view text) {
    text = trim(text);
    for (std::size_t i = 0; i < kSoundStyles.size(); ++i) {
        if (kSoundStyles[i].name == text) return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

std::string integer_text(std::int32_t value) {
    return std::to_string(value);
}

std::optional<std::int32_t> parse_integer(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a lone sign as well as empty text.
    if (text.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The cap keeps long digit runs from overflowing 64 bits, yet lies beyond the i32 range,
        // so the final clamp still saturates. The loop goes on past it to check the remaining
        // characters.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace daxen
