// The stem filter's stages for one channel, one value at a time, its state kept between calls.
#pragma once

#include "render/one_pole.hpp"

namespace daxen {

// Exactly filter_stem's arithmetic on one channel: the two high-passes of the low cut, then the
// low-pass of the high cut, each only when it applies.
class ChannelFilter {
  public:
    ChannelFilter(float sample_rate, float low_cut, float high_cut)
        : g_low_(one_pole_step(low_cut, sample_rate)),
          g_high_(one_pole_step(high_cut, sample_rate)),
          low_(low_cut > 0.0f),
          high_(high_cut < 0.45f * sample_rate) {}

    float step(float x) {
        if (low_) {
            s1_ = s1_ + (x - s1_) * g_low_;
            const float h = x - s1_;
            s2_ = s2_ + (h - s2_) * g_low_;
            x = h - s2_;
        }
        if (high_) {
            s3_ = s3_ + (x - s3_) * g_high_;
            x = s3_;
        }
        return x;
    }

  private:
    float g_low_;
    float g_high_;
    bool low_;
    bool high_;
    float s1_ = 0.0f;
    float s2_ = 0.0f;
    float s3_ = 0.0f;
};

}  // namespace daxen
