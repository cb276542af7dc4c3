// The engine's own correctly rounded f32 functions: each returns the f32 nearest to the exact
// value (ties to even) for every input, on every platform, whatever the compiler's contraction
// settings and the processor's rounding-mode flags for subnormals. The beat path calls these
// instead of the C library, whose results differ between libraries and versions.
#pragma once

namespace daxen::math {

float sin(float x);
float exp(float x);
float exp2(float x);
float exp10(float x);  // 10^x
float tanh(float x);
float pow_minus_three_quarters(float x);  // x^(-3/4), with pow's special cases

}  // namespace daxen::math
