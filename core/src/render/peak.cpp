// Peak normalisation of a finished beat: the sum of its four stems peaks at 0.7.
#include <algorithm>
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

void normalize_peak(Stems& stems, const StopCheck& stop) {
    const std::size_t n = stems[0].size();
    for (const auto& stem : stems) {
        if (stem.size() != n) throw std::invalid_argument("stems differ in length");
    }
    const StemKernels& k = stem_kernels();
    // A NaN sum leaves the peak alone. The peak so far is the next part's floor, so the parts
    // give exactly the peak of the whole.
    constexpr std::size_t kPart = 2 * kStopCheckFrames;  // values
    float m = kPeakFloor;
    for (std::size_t i = 0; i < n; i += kPart) {
        stop();
        const std::size_t c = std::min(kPart, n - i);
        m = k.sum_peak(stems[0].data() + i, stems[1].data() + i, stems[2].data() + i,
                       stems[3].data() + i, c, m);
    }
    const float scale = kTargetPeak / m;
    // Scaled, then every subnormal value left becomes +0.
    for (auto& stem : stems) {
        for (std::size_t i = 0; i < stem.size(); i += kPart) {
            stop();
            const std::size_t c = std::min(kPart, stem.size() - i);
            k.scale(stem.data() + i, c, scale);
            k.flush_subnormals(stem.data() + i, c);
        }
    }
}

}  // namespace daxen
