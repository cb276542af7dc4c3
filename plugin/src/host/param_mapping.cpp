// How hosts see the parameters: numeric ids, host value ranges (step counts) and flags.
#include "host/param_mapping.hpp"

#include <array>
#include <cmath>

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

double host_value(const Param& param) {
    return static_cast<double>(param.normalized()) * static_cast<double>(step_count(param));
}

std::optional<float> normalized_from_host(const Param& param, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Clamped first so that the narrowing to f32 stays defined; the result is clamped anyway.
    const double steps = static_cast<double>(step_count(param));
    const double in_range = value < 0.0 ? 0.0 : (value > steps ? steps : value);
    return static_cast<float>(in_range) / static_cast<float>(steps);
}

}  // namespace daxen::host
