// How hosts see the parameters: numeric ids, host value ranges (step counts) and flags.
#include "host/param_mapping.hpp"

#include <array>
#include <cmath>

#include "host/utf8.hpp"

namespace daxen::host {
namespace {

// The ids in listing order; pinned here because host projects depend on them.
constexpr std::array<std::uint32_t, kParamCount> kNumericIds{
    numeric_param_id("sound"), numeric_param_id("beat"),  numeric_param_id("drums"),
    numeric_param_id("bass"),  numeric_param_id("music"), numeric_param_id("voice"),
};
static_assert(kNumericIds[0] == 109627663u && kNumericIds[1] == 3019702u &&
              kNumericIds[2] == 95864205u && kNumericIds[3] == 3016415u &&
              kNumericIds[4] == 104263205u && kNumericIds[5] == 112386354u);

}  // namespace

std::uint32_t step_count(const Param& param) {
    // A choice or an integer has one step per value; a continuous parameter travels as its
    // normalized value.
    if (param.stepped()) return static_cast<std::uint32_t>(param.max() - param.min());
    return 1;
}

std::uint32_t host_flags(const Param& param) {
    std::uint32_t flags = kFlagAutomatable | kFlagModulatable;
    if (param.stepped()) flags |= kFlagStepped;
    return flags;
}

std::optional<std::size_t> param_index_of(std::uint32_t numeric_id) {
    for (std::size_t i = 0; i < kNumericIds.size(); ++i) {
        if (kNumericIds[i] == numeric_id) return i;
    }
    return std::nullopt;
}

double host_value_of_plain(const Param& param, float plain) {
    if (param.stepped()) return static_cast<double>(plain) - static_cast<double>(param.min());
    return static_cast<double>(param.to_normalized(plain)) * static_cast<double>(step_count(param));
}

double host_value(const Param& param) {
    if (param.stepped()) return host_value_of_plain(param, param.plain());
    return static_cast<double>(param.normalized()) * static_cast<double>(step_count(param));
}

double host_default(const Param& param) {
    return host_value_of_plain(param, param.default_plain());
}

std::optional<float> normalized_from_host(const Param& param, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Clamped first so that the narrowing to f32 stays defined; the result is clamped anyway.
    const double steps = static_cast<double>(step_count(param));
    const double in_range = value < 0.0 ? 0.0 : (value > steps ? steps : value);
    return static_cast<float>(in_range) / static_cast<float>(steps);
}

std::optional<float> plain_from_host(const Param& param, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (!param.stepped()) return param.to_plain(*normalized_from_host(param, value));
    const double steps = static_cast<double>(step_count(param));
    const double in_range = value < 0.0 ? 0.0 : (value > steps ? steps : value);
    return static_cast<float>(std::round(in_range) + static_cast<double>(param.min()));
}

bool set_from_host(Param& param, double value) {
    if (param.stepped()) {
        const auto plain = plain_from_host(param, value);
        if (!plain) return false;
        param.set_plain(*plain);
        return true;
    }
    const auto normalized = normalized_from_host(param, value);
    if (!normalized) return false;
    param.set_normalized(*normalized);
    return true;
}

void set_modulation_from_host(Param& param, double amount) {
    // Host units and the parameter's modulation units agree: steps, or normalized units
    // over a host range of 0..1.
    param.set_modulation(amount);
}

std::optional<std::string> host_value_text(const Param& param, double value) {
    const auto plain = plain_from_host(param, value);
    if (!plain) return std::nullopt;
    return param.text(*plain, true);
}

std::optional<double> host_value_of_text(const Param& param, std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    const auto plain = param.parse(text);
    if (!plain) return std::nullopt;
    return host_value_of_plain(param, *plain);
}

}  // namespace daxen::host
