// Value texts and typed-entry parsers of the three parameter kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daxen {

// "-inf" below 0.00001, else dB rounded half away from zero to one decimal ("0.0", "-6.0").
std::string gain_text(float gain);
// Strips a trailing run of " dDbBfFsS"; "-in" in any case is 0; else decibels, 0 at or
// below -100 dB. Not clamped.
std::optional<float> parse_gain(std::string_view text);

// The style's display name.
std::string sound_text(std::int32_t index);
// Trimmed text equal to one display name, case sensitive.
std::optional<std::int32_t> parse_sound(std::string_view text);

std::string integer_text(std::int32_t value);
// Trimmed decimal integer with optional sign; not clamped (saturates to the i32 range).
std::optional<std::int32_t> parse_integer(std::string_view text);

// Decibels to a linear factor and back, in f32.
float db_to_gain(float db);
float gain_to_db(float gain);

}  // namespace daxen
