// The render loop's inner loops for a run of frames at steady gains with no wrap inside.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace daxen {

// Sources point at frame `position` of each stem (interleaved stereo); outputs at the block's
// current sample. Every pointer is distinct from every other, which lets the compiler keep
// the loops free of alias checks. The mix sums the four stems in stem order, starting from 0.
// The kernels also raise each stem's peak: the largest magnitude among the samples the stem
// sends out (written to its output or not), as magnitude_bits.

// A sample's magnitude as the bits of |x|. For numbers (not NaN) these order as the
// magnitudes do, and a running maximum of integers vectorises where one of floats does not.
inline std::uint32_t magnitude_bits(float x) {
    return std::bit_cast<std::uint32_t>(x) & 0x7fffffffu;
}
inline float from_magnitude_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}
using PeakBits = std::array<std::uint32_t, 4>;

inline std::uint32_t pair_peak(std::uint32_t peak, float l, float r) {
    return std::max(peak, std::max(magnitude_bits(l), magnitude_bits(r)));
}

// The mix, and with kStems all four stem outputs too, in one pass (without, the stem outputs
// are not touched and may be null).
template <bool kStems>
inline void mix_run(const float* __restrict s0, const float* __restrict s1,
                    const float* __restrict s2, const float* __restrict s3, float g0, float g1,
                    float g2, float g3, float* __restrict mix_l, float* __restrict mix_r,
                    float* __restrict d0_l, float* __restrict d0_r, float* __restrict d1_l,
                    float* __restrict d1_r, float* __restrict d2_l, float* __restrict d2_r,
                    float* __restrict d3_l, float* __restrict d3_r, std::uint32_t count,
                    PeakBits& peaks) {
    std::uint32_t p0 = peaks[0], p1 = peaks[1], p2 = peaks[2], p3 = peaks[3];
    for (std::size_t j = 0; j < count; ++j) {
        const float l0 = s0[2 * j] * g0, r0 = s0[2 * j + 1] * g0;
        const float l1 = s1[2 * j] * g1, r1 = s1[2 * j + 1] * g1;
        const float l2 = s2[2 * j] * g2, r2 = s2[2 * j + 1] * g2;
        const float l3 = s3[2 * j] * g3, r3 = s3[2 * j + 1] * g3;
        if constexpr (kStems) {
            d0_l[j] = l0;
            d0_r[j] = r0;
            d1_l[j] = l1;
            d1_r[j] = r1;
            d2_l[j] = l2;
            d2_r[j] = r2;
            d3_l[j] = l3;
            d3_r[j] = r3;
        }
        mix_l[j] = (((0.0f + l0) + l1) + l2) + l3;
        mix_r[j] = (((0.0f + r0) + r1) + r2) + r3;
        p0 = pair_peak(p0, l0, r0);
        p1 = pair_peak(p1, l1, r1);
        p2 = pair_peak(p2, l2, r2);
        p3 = pair_peak(p3, l3, r3);
    }
    peaks = {p0, p1, p2, p3};
}

// One stem output alone.
inline void stem_only(const float* __restrict s, float g, float* __restrict out_l,
                      float* __restrict out_r, std::uint32_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        out_l[j] = s[2 * j] * g;
        out_r[j] = s[2 * j + 1] * g;
    }
}

}  // namespace daxen
