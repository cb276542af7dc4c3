// The send reverb's inner loops, chosen at run time with the stem kernels' target. Every lane
// performs the scalar loop's IEEE operations in the scalar loop's order, so every target gives
// the same bits.
#pragma once

#include <array>
#include <cstddef>

#include "simd/stem_kernels.hpp"

namespace daxen {

inline constexpr std::size_t kReverbCombs = 8;

// One channel's comb bank over a run of frames in which no line wraps. Per frame j and comb k:
//   y = at[k][j];  state[k] = flush(state[k] + (y - state[k]) damping);
//   at[k][j] = flush(state[k] feedback[k] + x[j]);
// and out[2 j] = (((0 + y_0) + y_1) + ... + y_7) mix, flush making subnormal values +0.
struct CombRun {
    std::array<float*, kReverbCombs> at{};  // each line at the run's first frame
    std::array<float, kReverbCombs> state{};
    std::array<float, kReverbCombs> feedback{};
    float damping = 0.0f;
    const float* x = nullptr;  // input
    float* out = nullptr;      // output, every second value
};

// The stem filter's state and settings for both channels of an interleaved stereo buffer: per
// channel c and frame, as ChannelFilter::step does,
//   low:  s1 = flush(s1 + (x - s1) g_low); h = x - s1; s2 = flush(s2 + (h - s2) g_low); x = h - s2
//   high: s3 = flush(s3 + (x - s3) g_high); x = s3
struct StereoCut {
    std::array<float, 2> s1{};
    std::array<float, 2> s2{};
    std::array<float, 2> s3{};
    float g_low = 0.0f;
    float g_high = 0.0f;
    bool low = false;
    bool high = false;
};

struct ReverbKernels {
    // `frames` frames of `channels` (1 or 2) comb runs side by side; each run's state is carried
    // out. Runs may share an interleaved buffer, each writing only its own values.
    void (*combs)(CombRun* runs, std::size_t channels, std::size_t frames, float mix);
    // Two allpasses in series, in place over v[0], v[2], ..., with the lines read and written
    // from a1[0] and a2[0] on (no wrap): per frame
    //   b1 = a1[i]; w1 = v + gain b1; a1[i] = flush(w1); o = b1 - gain w1;
    //   b2 = a2[i]; w2 = o + gain b2; a2[i] = flush(w2); v = b2 - gain w2.
    // Only the values v[2 i] are read or written.
    void (*allpasses)(float* a1, float* a2, float* v, std::size_t frames, float gain);
    // `frames` frames of data[0], data[1] (left, right), data[2], ... through the filter, in
    // place; the state is carried.
    void (*stereo_cut)(StereoCut& f, float* data, std::size_t frames);
};

// The kernels of a target: plain scalar loops for SimdTarget::scalar, the reference of the
// others. Null when the target is not built for this processor.
const ReverbKernels* reverb_kernels_for(SimdTarget target);

// The kernels of the target stem_kernels() uses (or the widest built below it).
const ReverbKernels& reverb_kernels();

}  // namespace daxen
