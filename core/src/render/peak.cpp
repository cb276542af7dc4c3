// Peak normalisation of a finished beat: the sum of its four stems peaks at 0.7.
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "math/subnormal.hpp"
#include "render/effects.hpp"

namespace daxen {

namespace {

constexpr float kTargetPeak = 0.7f;
// Floor of the measured peak, so that a silent beat is scaled by a finite factor.
constexpr float kPeakFloor = 0.000001f;

}  // namespace

void normalize_peak(Stems& stems) {
    const std::size_t n = stems[0].size();
    for (const auto& stem : stems) {
        if (stem.size() != n) throw std::invalid_argument("stems differ in length");
    }
    const float* s0 = stems[0].data();
    const float* s1 = stems[1].data();
    const float* s2 = stems[2].data();
    const float* s3 = stems[3].data();
    float m = kPeakFloor;
    for (std::size_t i = 0; i < n; ++i) {
        const float s = -0.0f + s0[i] + s1[i] + s2[i] + s3[i];
        const float a = std::fabs(s);
        if (a > m) m = a;  // a NaN sum compares false and leaves the peak alone
    }
    const float scale = kTargetPeak / m;
    for (auto& stem : stems) {
        for (float& x : stem) x = math::flush_subnormal(x * scale);
    }
}

}  // namespace daxen
