// The stem filter's stages for one channel: the arithmetic every stem filter shares, and a
// one-channel filter that keeps its state between calls.
#pragma once

#include "math/subnormal.hpp"
#include "render/one_pole.hpp"

namespace daxen {

// One channel's filter state.
struct CutState {
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
};

// The two one-pole high-passes of the low cut, then the one-pole low-pass of the high cut.
template <bool kLowCut, bool kHighCut>
inline float cut(float x, CutState& st, float g_low, float g_high) {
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

// Exactly filter_stem's arithmetic on one channel, one value at a time.
class ChannelFilter {
  public:
    ChannelFilter(float sample_rate, float low_cut, float high_cut)
        : g_low_(one_pole_step(low_cut, sample_rate)),
          g_high_(one_pole_step(high_cut, sample_rate)),
          low_(low_cut > 0.0f),
          high_(high_cut < 0.45f * sample_rate) {}

    float step(float x) {
        if (low_ && high_) return cut<true, true>(x, state_, g_low_, g_high_);
        if (low_) return cut<true, false>(x, state_, g_low_, g_high_);
        if (high_) return cut<false, true>(x, state_, g_low_, g_high_);
        return x;
    }

  private:
    float g_low_;
    float g_high_;
    bool low_;
    bool high_;
    CutState state_;
};

}  // namespace daxen
