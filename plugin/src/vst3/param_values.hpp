// The six parameters as the edit controller shows them: information records, exact
// normalized values and the plain values behind them.
#pragma once

#include <optional>

#include "param.hpp"
#include "vst3/abi/edit_controller.hpp"

namespace daxen::vst3 {

// Fills the record of one parameter: numeric id, name, unit, step count (0 for the gains),
// default, root unit, automatable (and a list for Sound).
void fill_parameter_info(const Param& param, vst3abi::ParameterInfo& info);

// The current value as a normalized value. A stepped parameter gives the exact ratio of its
// whole-number step, (plain - min) / steps in f64, so that a host multiplying it back by the
// step count gets the whole number.
double exact_normalized(const Param& param);

// Plain value (Sound index, beat number, linear gain) of a normalized value and back. The
// normalized value is clamped into 0..1; stepped parameters round to the nearest whole step
// (halves away from zero) in f64, and plain values are clamped into range. Nullopt for NaN.
std::optional<double> plain_of_normalized(const Param& param, double normalized);
std::optional<double> normalized_of_plain(const Param& param, double plain);

// Sets a parameter from a host's normalized value, rounding stepped ones to the nearest step.
// A NaN changes nothing.
void set_from_normalized(Param& param, double normalized);

}  // namespace daxen::vst3
