// The plug-in's transport record, built from whichever of the host's transport queries answer.
#pragma once

#include "au/au_types.hpp"
#include "clap/abi/events.hpp"

namespace daxen::au {

// Positions travel as fixed-point numbers with 31 fractional bits: value × 2^31 rounded half
// away from zero; the bar start is truncated toward zero. The bar number is always 0 and the
// loop in seconds always (0, 0). `sample_rate` is the activation rate.
clapabi::EventTransport host_transport(const HostCallbacks& callbacks, double sample_rate);

}  // namespace daxen::au
