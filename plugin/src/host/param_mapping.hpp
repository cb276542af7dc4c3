// How hosts see the parameters: numeric ids, host value ranges (step counts) and flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Host values are normalized values times the step count: the number of choices minus 1,
// maximum minus minimum for integers, and 1 for continuous parameters.
std::uint32_t step_count(const Param& param);

// Host-visible flag bits (the same numbers in every format that uses them).
inline constexpr std::uint32_t kFlagStepped = 1u << 0;
inline constexpr std::uint32_t kFlagAutomatable = 1u << 5;
inline constexpr std::uint32_t kFlagModulatable = 1u << 10;

// Every parameter is automatable and modulatable; discrete ones are stepped as well.
std::uint32_t host_flags(const Param& param);

// Listing index of a numeric id; nullopt for ids the plug-in does not have.
std::optional<std::size_t> param_index_of(std::uint32_t numeric_id);

// The current unmodulated value in host units.
double host_value(const Param& param);
// A host value turned into a normalized value: value / step count, in f32, the value first
// clamped into 0..step count. Nullopt for a value that is not finite.
std::optional<float> normalized_from_host(const Param& param, double host_value);

}  // namespace daxen::host
