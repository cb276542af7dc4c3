// The stem filter: two one-pole high-passes in series (low cut) and one one-pole low-pass (high
// cut).
#include <cmath>
#include <cstddef>

#include "math/subnormal.hpp"
#include "render/effects.hpp"
#include "render/one_pole.hpp"

namespace daxen {

namespace {

// Per-channel filter state; both channels of a frame are processed together.
struct CutState {
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
};

template <bool kLowCut, bool kHighCut>
float cut(float x, CutState& st, float g_low, float g_high) {
    if constexpr (kLowCut) {
        st.s1 = math::flush_subnormal(st.s1 + (x - st.s1) * g_low);
        const float h = x - st.s1;
        st.s2 = math::flush_subnormal(st.s2 + (h - st.s2) * g_low);
        x = h - st.s2;
    }
    if constexpr (kHighCut) {
        st.s3 = math::flush_subnormal(st.s3 + (x - st.s3) * g_high);
        x = st.s3;
    }
    return x;
}

template <bool kLowCut, bool kHighCut>
void filter_frames(float* data, std::size_t frames, float g_low, float g_high) {
    CutState left;
    CutState right;
    for (std::size_t f = 0; f < frames; ++f) {
        data[2 * f] = cut<kLowCut, kHighCut>(data[2 * f], left, g_low, g_high);
        data[2 * f + 1] = cut<kLowCut, kHighCut>(data[2 * f + 1], right, g_low, g_high);
    }
}

}  // namespace

void filter_stem(std::span<float> buffer, float sample_rate, float low_cut, float high_cut) {
    const float g_low = one_pole_step(low_cut, sample_rate);
    const float g_high = one_pole_step(high_cut, sample_rate);
    const bool low = low_cut > 0.0f;
    // A high cut near or above the top of the band is left out.
    const bool high = high_cut < 0.45f * sample_rate;
    // An odd trailing value has no partner channel and stays as it is.
    const std::size_t frames = buffer.size() / 2;
    float* data = buffer.data();
    if (low && high) {
        filter_frames<true, true>(data, frames, g_low, g_high);
    } else if (low) {
        filter_frames<true, false>(data, frames, g_low, g_high);
    } else if (high) {
        filter_frames<false, true>(data, frames, g_low, g_high);
    }
}

}  // namespace daxen
