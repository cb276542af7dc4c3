// The shortest decimal text of an f32 that reads back to the same f32.
#include "state/float_text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace daxen::state {

std::string float_text(float value) {
    char buffer[64];
    const float magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-5f && magnitude < 1e16f);
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Without a precision, to_chars writes the fewest digits that read back to `value`.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    std::string text(buffer, result.ec == std::errc{} ? result.ptr : buffer);
    if (plain && text.find('.') == std::string::npos) text += ".0";
    if (!plain) {
        // "1e-07" -> "1e-7": drop leading zeros of the exponent.
        const auto e = text.find('e');
        if (e != std::string::npos && e + 2 < text.size()) {
            std::size_t digits = e + 2;
            while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
        }
    }
    return text;
}

}  // namespace daxen::state
