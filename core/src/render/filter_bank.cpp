// Four stem filters in vector lanes (the dispatched filter-bank kernel): the same one-pole
// stages as filter_stem, lane by lane.
#include "render/filter_bank.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/effects.hpp"
#include "render/one_pole.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

StemFilterBank stem_filter_bank(const std::array<StemCut, 4>& jobs, float sample_rate) {
    StemFilterBank bank;
    const float top = 0.45f * sample_rate;
    for (std::size_t b = 0; b < 4; ++b) {
        const StemCut& job = jobs[b];
        bank.data[b] = job.buffer.data();
        for (std::size_t c = 0; c < 2; ++c) {
            bank.g_low[2 * b + c] = one_pole_step(job.low_cut, sample_rate);
            bank.g_high[2 * b + c] = one_pole_step(job.high_cut, sample_rate);
            bank.low[2 * b + c] = job.low_cut > 0.0f ? -1 : 0;
            bank.high[2 * b + c] = job.high_cut < top ? -1 : 0;
        }
    }
    return bank;
}

void filter_stems(const std::array<StemCut, 4>& jobs, float sample_rate, const StopCheck& stop) {
    const std::size_t size = jobs[0].buffer.size();
    for (const StemCut& job : jobs) {
        if (job.buffer.size() != size) {
            for (const StemCut& each : jobs) {
                filter_stem(each.buffer, sample_rate, each.low_cut, each.high_cut, stop);
            }
            return;
        }
    }
    // An odd trailing value has no partner channel and stays as it is.
    const std::size_t frames = size / 2;
    StemFilterBank bank = stem_filter_bank(jobs, sample_rate);
    const StemKernels& kernels = stem_kernels();
    for (std::size_t i = 0; i < frames; i += kStopCheckFrames) {
        stop();
        kernels.filter_bank(bank, i, std::min<std::size_t>(frames, i + kStopCheckFrames));
    }
}

}  // namespace daxen
