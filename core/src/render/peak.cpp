// Peak normalisation of a finished beat: the sum of its four stems peaks at 0.7.
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "render/effects.hpp"
#include "simd/stem_kernels.hpp"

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
    const StemKernels& k = stem_kernels();
    // A NaN sum leaves the peak alone.
    const float m = k.sum_peak(stems[0].data(), stems[1].data(), stems[2].data(), stems[3].data(),
                               n, kPeakFloor);
    const float scale = kTargetPeak / m;
    // Scaled, then every subnormal value left becomes +0.
    for (auto& stem : stems) {
        k.scale(stem.data(), stem.size(), scale);
        k.flush_subnormals(stem.data(), stem.size());
    }
}

}  // namespace daxen
