// Vector loops over stem and voice buffers, chosen at run time for the processor: AVX-512 where it
// has it, else AVX2, else SSE2 (portable vectors on other processors). Every lane performs the
// scalar loop's IEEE operations in the scalar loop's order, so every target gives the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace daxen {

enum class SimdTarget { scalar, portable, sse2, avx2, avx512 };

std::string_view target_name(SimdTarget target);

// Four interleaved stereo buffers through the stem filter side by side, each with its own
// cuts: per channel two one-pole high-passes (the low cut) and one one-pole low-pass (the
// high cut), with the state kept between calls. Lane 2 b + c is channel c of buffer b.
struct StemFilterBank {
    std::array<float*, 4> data{};
    std::array<float, 8> g_low{};
    std::array<float, 8> g_high{};
    std::array<std::int32_t, 8> low{};   // -1 where the low cut applies, else 0
    std::array<std::int32_t, 8> high{};  // -1 where the high cut applies, else 0
    std::array<float, 8> s1{};
    std::array<float, 8> s2{};
    std::array<float, 8> s3{};
};

struct StemKernels {
    // x[i] = x[i] * gain.
    void (*scale)(float* x, std::size_t count, float gain);
    // Interleaved stereo: both values of frame f times envelope[f].
    void (*duck)(float* x, const float* envelope, std::size_t frames);
    // Interleaved stereo: mid = (L + R) 0.5, side = (L - R) 0.5 width; L = mid + side,
    // R = mid - side.
    void (*widen)(float* x, std::size_t frames, float width);
    // sums[b] = sum over block b of x widened to f64 and squared, added in order; block b is
    // x[b * block_size, (b + 1) * block_size).
    void (*square_sums)(const float* x, std::size_t block_size, std::size_t blocks, double* sums);
    // The largest |((((-0 + a[i]) + b[i]) + c[i]) + d[i])|, at least `floor`; NaN sums count
    // for nothing.
    float (*sum_peak)(const float* a, const float* b, const float* c, const float* d,
                      std::size_t count, float floor);
    // x[i] = math::tanh(drive * x[i]) * makeup.
    void (*saturate)(float* x, std::size_t count, float drive, float makeup);
    // x[i] = math::sin(w * x[i]) * amp[i] * gain.
    void (*sine)(float* x, const float* amp, std::size_t count, float w, float gain);
    // Frames [begin, end) of the bank's buffers, filtered in place.
    void (*filter_bank)(StemFilterBank& bank, std::size_t begin, std::size_t end);
    // x[i] = math::flush_subnormal(x[i]): subnormal values become +0, all others stay.
    void (*flush_subnormals)(float* x, std::size_t count);
};

// The kernels of a target: plain scalar loops for SimdTarget::scalar, the reference of the
// others. Null when the target is not built for this processor.
const StemKernels* stem_kernels_for(SimdTarget target);

// The targets this processor can run, widest last (the scalar loops first).
std::span<const SimdTarget> runnable_targets();

// The kernels in use: the widest runnable target unless a test chose another.
const StemKernels& stem_kernels();

// For tests: the target whose kernels stem_kernels() gives from now on. False, and nothing
// changes, when the processor cannot run it.
bool use_simd_target(SimdTarget target);

}  // namespace daxen
