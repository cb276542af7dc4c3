// Four stereo buffers through the stem filter in one pass, each with its own cuts.
#pragma once

#include <array>
#include <span>

#include "simd/stem_kernels.hpp"
#include "stop_check.hpp"

namespace daxen {

struct StemCut {
    std::span<float> buffer;  // interleaved stereo
    float low_cut;            // Hz; 0 or below: no low cut
    float high_cut;           // Hz; at or above 0.45 of the rate: no high cut
};

// The filter-bank kernel's settings and fresh state for the four buffers, all of 2 * frames
// values: running it over frames [0, frames) in loop order, in pieces of any size, gives
// exactly filter_stem on each buffer.
StemFilterBank stem_filter_bank(const std::array<StemCut, 4>& jobs, float sample_rate);

// Gives exactly the result of filter_stem on each buffer in turn. Buffers of equal length run
// side by side in vector lanes, so their eight filter chains overlap instead of queueing.
// `stop` is asked every few thousand frames.
void filter_stems(const std::array<StemCut, 4>& jobs, float sample_rate,
                  const StopCheck& stop = {});

}  // namespace daxen
