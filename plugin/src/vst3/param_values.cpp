// The six parameters as the edit controller shows them: information records, exact
// normalized values and the plain values behind them.
#include "vst3/param_values.hpp"

#include <cmath>
#include <cstring>
#include <string_view>

#include "host/param_mapping.hpp"
#include "vst3/abi/units.hpp"
#include "vst3/utf16.hpp"

namespace daxen::vst3 {
namespace {

double clamp01(double value) {
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

double steps_of(const Param& param) {
    return static_cast<double>(host::step_count(param));
}

// The unit as hosts show it beside the value: " dB" without its leading space.
std::string_view unit_label(const Param& param) {
    std::string_view unit = param.unit();
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    return unit;
}

}  // namespace

void fill_parameter_info(const Param& param, vst3abi::ParameterInfo& info) {
    std::memset(&info, 0, sizeof info);
    info.id = host::numeric_param_id(param.id());
    copy_utf16(info.title, 128, param.name());
    copy_utf16(info.short_title, 128, param.name());
    copy_utf16(info.units, 128, unit_label(param));
    info.step_count = param.stepped() ? static_cast<int32_t>(host::step_count(param)) : 0;
    info.default_normalized_value = *normalized_of_plain(param, param.default_plain());
    info.unit_id = vst3abi::kRootUnitId;
    info.flags = vst3abi::kParamCanAutomate;
    if (param.kind() == ParamKind::choice) info.flags |= vst3abi::kParamIsList;
}

double exact_normalized(const Param& param) {
    if (!param.stepped()) return static_cast<double>(param.normalized());
    return (static_cast<double>(param.plain_int()) - static_cast<double>(param.min())) /
           steps_of(param);
}

std::optional<double> plain_of_normalized(const Param& param, double normalized) {
    if (std::isnan(normalized)) return std::nullopt;
    const double n = clamp01(normalized);
    if (!param.stepped()) return static_cast<double>(param.to_plain(static_cast<float>(n)));
    return static_cast<double>(param.min()) + std::round(n * steps_of(param));
}

std::optional<double> normalized_of_plain(const Param& param, double plain) {
    if (std::isnan(plain)) return std::nullopt;
    const double low = static_cast<double>(param.min());
    const double high = static_cast<double>(param.max());
    const double p = plain < low ? low : (plain > high ? high : plain);
    if (!param.stepped()) return static_cast<double>(param.to_normalized(static_cast<float>(p)));
    return (std::round(p) - low) / steps_of(param);
}

void set_from_normalized(Param& param, double normalized) {
    if (std::isnan(normalized)) return;
    if (param.stepped()) {
        param.set_plain(static_cast<float>(*plain_of_normalized(param, normalized)));
    } else {
        param.set_normalized(static_cast<float>(clamp01(normalized)));
    }
}

}  // namespace daxen::vst3
