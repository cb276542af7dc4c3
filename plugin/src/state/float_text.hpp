// The shortest decimal text of an f32 that reads back to the same f32.
#pragma once

#include <string>

namespace daxen::state {

// Plain notation for magnitudes from 1e-5 up to 1e16, with ".0" on integral values ("1.0",
// "0.5", "-0.0"); exponent notation outside that ("1e-7", "2.5e+20"). Non-finite values have
// no text here; callers decide how to store them.
std::string float_text(float value);

}  // namespace daxen::state
