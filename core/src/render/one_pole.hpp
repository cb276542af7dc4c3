// The coefficient shared by every one-pole filter of the render path.
#pragma once

#include "math/kernels.hpp"

namespace daxen {

inline constexpr float kPi = 3.14159274f;    // pi as an f32
inline constexpr float kTwoPi = 6.2831855f;  // 2 pi as an f32

// Smoothing factor g = 1 - exp(-2 pi cutoff / rate) of a one-pole low-pass: each step moves
// the state g of the way towards its input.
inline float one_pole_step(float cutoff, float sample_rate) {
    return 1.0f - math::exp(-kTwoPi * cutoff / sample_rate);
}

}  // namespace daxen
