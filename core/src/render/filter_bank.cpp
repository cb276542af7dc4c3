// Four stem filters in vector lanes: the same one-pole stages as filter_stem, lane by lane.
#include "render/filter_bank.hpp"

#include <cmath>
#include <cstdint>

#include "math/subnormal.hpp"
#include "render/effects.hpp"
#include "render/lanes.hpp"
#include "render/one_pole.hpp"

namespace daxen {

namespace {

// One vector carries the left and right channel of two buffers: lanes {aL, aR, bL, bR}.
struct PairFilter {
    float* a;
    float* b;
    Lanes g_low;
    Lanes g_high;
    LaneMask low;
    LaneMask high;
    Lanes s1{};
    Lanes s2{};
    Lanes s3{};

    void step(std::size_t frame) {
        float* pa = a + 2 * frame;
        float* pb = b + 2 * frame;
        const Lanes x = {pa[0], pa[1], pb[0], pb[1]};
        s1 = math::flush_subnormal(s1 + (x - s1) * g_low);
        const Lanes h = x - s1;
        s2 = math::flush_subnormal(s2 + (h - s2) * g_low);
        const Lanes y = select(low, h - s2, x);
        s3 = math::flush_subnormal(s3 + (y - s3) * g_high);
        const Lanes out = select(high, s3, y);
        pa[0] = out[0];
        pa[1] = out[1];
        pb[0] = out[2];
        pb[1] = out[3];
    }
};

PairFilter pair_filter(const StemCut& first, const StemCut& second, float sample_rate) {
    auto g = [&](float cut) { return one_pole_step(cut, sample_rate); };
    auto on = [](bool x) { return x ? std::int32_t{-1} : std::int32_t{0}; };
    const float top = 0.45f * sample_rate;
    PairFilter f{};
    f.a = first.buffer.data();
    f.b = second.buffer.data();
    const float ga = g(first.low_cut);
    const float gb = g(second.low_cut);
    const float ha = g(first.high_cut);
    const float hb = g(second.high_cut);
    f.g_low = Lanes{ga, ga, gb, gb};
    f.g_high = Lanes{ha, ha, hb, hb};
    const std::int32_t la = on(first.low_cut > 0.0f);
    const std::int32_t lb = on(second.low_cut > 0.0f);
    const std::int32_t ta = on(first.high_cut < top);
    const std::int32_t tb = on(second.high_cut < top);
    f.low = LaneMask{la, la, lb, lb};
    f.high = LaneMask{ta, ta, tb, tb};
    return f;
}

}  // namespace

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
    PairFilter first = pair_filter(jobs[0], jobs[1], sample_rate);
    PairFilter second = pair_filter(jobs[2], jobs[3], sample_rate);
    for (std::size_t i = 0; i < frames; ++i) {
        if (i % kStopCheckFrames == 0) stop();
        first.step(i);
        second.step(i);
    }
}

}  // namespace daxen
