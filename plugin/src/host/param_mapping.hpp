// How hosts see the parameters: numeric ids, host value ranges (step counts) and flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "beat_params.hpp"
#include "param.hpp"

namespace daxen::host {

// Numeric id of a text id: h = h * 31 + byte over the UTF-8 bytes, wrapping at 2^32, then
// bit 31 cleared. Host projects store these numbers, so the formula is fixed.
constexpr std::uint32_t numeric_param_id(std::string_view text_id) {
    std::uint32_t h = 0;
    for (char c : text_id) h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7FFFFFFFu;
}

// The host range is 0..step count: the number of choices minus 1 and maximum minus minimum
// for the stepped kinds, 1 for continuous parameters.
std::uint32_t step_count(const Param& param);

// Host-visible flag bits (the same numbers in every format that uses them).
inline constexpr std::uint32_t kFlagStepped = 1u << 0;
inline constexpr std::uint32_t kFlagAutomatable = 1u << 5;
inline constexpr std::uint32_t kFlagModulatable = 1u << 10;

// Every parameter is automatable and modulatable; discrete ones are stepped as well.
std::uint32_t host_flags(const Param& param);

// Listing index of a numeric id; nullopt for ids the plug-in does not have.
std::optional<std::size_t> param_index_of(std::uint32_t numeric_id);

// Host values, the same in every format that exchanges them. A stepped parameter's host value
// is the whole number of its step, plain - minimum, in both directions, so that hosts that
// truncate stepped values see the right step: a beat number's host value is the number
// minus 1, a choice's its index. A continuous parameter's host value is its normalized value.

// The host value of a plain value (already inside the range).
double host_value_of_plain(const Param& param, float plain);
// The current unmodulated value, and the default, in host units.
double host_value(const Param& param);
double host_default(const Param& param);

// The plain value a host value stands for: clamped into 0..step count, a stepped one rounded
// to the nearest step (halves away from zero). Nullopt for a value that is not finite.
std::optional<float> plain_from_host(const Param& param, double host_value);
// A continuous parameter's host value as a normalized value: value / step count in f32, the
// value first clamped. Nullopt for a value that is not finite.
std::optional<float> normalized_from_host(const Param& param, double host_value);
// Sets the parameter from a host value (a stepped one through its plain value, a continuous
// one through its normalized value, so that the host reads back what it wrote). False, with
// nothing changed, for a value that is not finite. Any thread.
bool set_from_host(Param& param, double host_value);
// A host modulation amount, in host units: steps, or normalized units for gains. Any thread.
void set_modulation_from_host(Param& param, double amount);

// The display text of a host value, unit included; nullopt for a value that is not finite.
std::optional<std::string> host_value_text(const Param& param, double host_value);
// Typed entry as a host value; nullopt for text that is not UTF-8 or that the parser rejects.
std::optional<double> host_value_of_text(const Param& param, std::string_view text);

}  // namespace daxen::host
