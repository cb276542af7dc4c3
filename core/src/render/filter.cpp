// The stem filter: two one-pole high-passes in series (low cut) and one one-pole low-pass (high
// cut).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "render/channel_filter.hpp"
#include "render/effects.hpp"
#include "render/one_pole.hpp"
#include "simd/reverb_kernels.hpp"

namespace daxen {

namespace {

template <bool kLowCut, bool kHighCut>
void filter_values(float* data, std::size_t frames, float g_low, float g_high,
                   const StopCheck& stop) {
    CutState state;
    for (std::size_t f = 0; f < frames; ++f) {
        if (f % kStopCheckFrames == 0) stop();
        data[2 * f] = cut<kLowCut, kHighCut>(data[2 * f], state, g_low, g_high);
    }
}

}  // namespace

void filter_channel(std::span<float> buffer, std::size_t channel, float sample_rate, float low_cut,
                    float high_cut, const StopCheck& stop) {
    const float g_low = one_pole_step(low_cut, sample_rate);
    const float g_high = one_pole_step(high_cut, sample_rate);
    const bool low = low_cut > 0.0f;
    const bool high = high_cut < 0.45f * sample_rate;
    const std::size_t frames = buffer.size() / 2;
    float* data = buffer.data() + channel;
    if (low && high) {
        filter_values<true, true>(data, frames, g_low, g_high, stop);
    } else if (low) {
        filter_values<true, false>(data, frames, g_low, g_high, stop);
    } else if (high) {
        filter_values<false, true>(data, frames, g_low, g_high, stop);
    }
}

void filter_stem(std::span<float> buffer, float sample_rate, float low_cut, float high_cut,
                 const StopCheck& stop) {
    StereoCut f;
    f.g_low = one_pole_step(low_cut, sample_rate);
    f.g_high = one_pole_step(high_cut, sample_rate);
    f.low = low_cut > 0.0f;
    // A high cut near or above the top of the band is left out.
    f.high = high_cut < 0.45f * sample_rate;
    if (!f.low && !f.high) return;
    // An odd trailing value has no partner channel and stays as it is.
    const std::size_t frames = buffer.size() / 2;
    const ReverbKernels& kernels = reverb_kernels();
    for (std::size_t i = 0; i < frames; i += kStopCheckFrames) {
        stop();
        kernels.stereo_cut(f, buffer.data() + 2 * i, std::min(kStopCheckFrames, frames - i));
    }
}

}  // namespace daxen
