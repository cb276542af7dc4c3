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

// A VST3 normalized value is the shared host value divided by the step count, so both
// directions go through the host value rules: whole steps for the stepped parameters.
double exact_normalized(const Param& param) {
    return host::host_value(param) / steps_of(param);
}

std::optional<double> plain_of_normalized(const Param& param, double normalized) {
    if (std::isnan(normalized)) return std::nullopt;
    const auto plain = host::plain_from_host(param, clamp01(normalized) * steps_of(param));
    if (!plain) return std::nullopt;
    return static_cast<double>(*plain);
}

std::optional<double> normalized_of_plain(const Param& param, double plain) {
    if (std::isnan(plain)) return std::nullopt;
    const double low = static_cast<double>(param.min());
    const double high = static_cast<double>(param.max());
    double p = plain < low ? low : (plain > high ? high : plain);
    if (param.stepped()) p = std::round(p);
    return host::host_value_of_plain(param, static_cast<float>(p)) / steps_of(param);
}

void set_from_normalized(Param& param, double normalized) {
    if (std::isnan(normalized)) return;
    host::set_from_host(param, clamp01(normalized) * steps_of(param));
}

}  // namespace daxen::vst3
