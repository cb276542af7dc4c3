// The scalar stem kernels, and the choice of the kernels this processor runs.
#include "simd/stem_kernels.hpp"

#include <atomic>
#include <cmath>
#include <vector>

#include "math/kernels.hpp"
#include "math/subnormal.hpp"

namespace daxen {

// Provides the plain loops that define the reference results, and hands callers a table of
// function pointers to the loops in use. The first request for the kernels detects the processor's
// targets once, narrowest first, and points a shared atomic at the table of the last one. Later
// calls only load that pointer, and use_simd_target() can replace it with the table of another
// target from the same list.
extern const StemKernels kFourLaneKernels;
#if defined(__x86_64__)
extern const StemKernels kEightLaneKernels;
extern const StemKernels kSixteenLaneKernels;
#endif

namespace {

void scale(float* x, std::size_t count, float gain) {
    for (std::size_t i = 0; i < count; ++i) x[i] = x[i] * gain;
}

void duck(float* x, const float* envelope, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
        x[2 * f] = x[2 * f] * envelope[f];
        x[2 * f + 1] = x[2 * f + 1] * envelope[f];
    }
}

// Width 0 leaves the mid in both channels and larger widths spread them: L = 1, R = 0.5, width 2
// gives mid 0.75 and side 0.5, so 1.25 and 0.25.
void widen(float* x, std::size_t frames, float width) {
    for (std::size_t f = 0; f < frames; ++f) {
        const float l = x[2 * f];
        const float r = x[2 * f + 1];
        const float mid = (l + r) * 0.5f;
        const float side = (l - r) * 0.5f * width;
        x[2 * f] = mid + side;
        x[2 * f + 1] = mid - side;
    }
}

void square_sums(const float* x, std::size_t block_size, std::size_t blocks, double* sums) {
    for (std::size_t b = 0; b < blocks; ++b) {
        double sum = 0.0;
        const float* block = x + b * block_size;
        for (std::size_t i = 0; i < block_size; ++i) {
            const double v = static_cast<double>(block[i]);
            sum = sum + v * v;
        }
        sums[b] = sum;
    }
}

float sum_peak(const float* a, const float* b, const float* c, const float* d, std::size_t count,
               float floor) {
    float m = floor;
    for (std::size_t i = 0; i < count; ++i) {
        // The sum groups from the left; another grouping could round differently and break bit
        // equality with the vector loops.
        const float s = -0.0f + a[i] + b[i] + c[i] + d[i];
        const float v = std::fabs(s);
        if (v > m) m = v;  // a NaN sum compares false and leaves the peak alone
    }
    return m;
}

void saturate(float* x, std::size_t count, float drive, float makeup) {
    for (std::size_t i = 0; i < count; ++i) x[i] = math::tanh(drive * x[i]) * makeup;
}

void sine(float* x, const float* amp, std::size_t count, float w, float gain) {
    for (std::size_t i = 0; i < count; ++i) x[i] = math::sin(w * x[i]) * amp[i] * gain;
}

// Runs each channel over the whole range before the next, which works because no lane reads
// another's state. The states are written back at the end, so [0, 64) followed by [64, 128) equals
// one call over [0, 128).
void filter_bank(StemFilterBank& f, std::size_t begin, std::size_t end) {
    for (std::size_t q = 0; q < 8; ++q) {
        // Lane 5, for example, starts at data[2] + 1, the right channel of the third buffer.
        float* x = f.data[q / 2] + q % 2;
        float s1 = f.s1[q];
        float s2 = f.s2[q];
        float s3 = f.s3[q];
        for (std::size_t i = begin; i < end; ++i) {
            const float v = x[2 * i];
            // The state moves towards the input by the fraction g_low, and the high-pass is what
            // remains after subtracting it. The subtraction must use the new, already flushed
            // state.
            s1 = math::flush_subnormal(s1 + (v - s1) * f.g_low[q]);
            const float h = v - s1;
            s2 = math::flush_subnormal(s2 + (h - s2) * f.g_low[q]);
            // Both low-cut states advance even where the cut is bypassed; only the output choice
            // depends on the mask.
            const float y = f.low[q] != 0 ? h - s2 : v;
            s3 = math::flush_subnormal(s3 + (y - s3) * f.g_high[q]);
            x[2 * i] = f.high[q] != 0 ? s3 : y;
        }
        f.s1[q] = s1;
        f.s2[q] = s2;
        f.s3[q] = s3;
    }
}

void flush_subnormals(float* x, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) x[i] = math::flush_subnormal(x[i]);
}

// Entries are matched by position to the fields of StemKernels. scale and widen have the same
// signature, so swapping them would still compile.
constexpr StemKernels kScalarKernels{&scale,    &duck, &widen,       &square_sums,     &sum_peak,
                                     &saturate, &sine, &filter_bank, &flush_subnormals};

#if defined(__x86_64__)
constexpr SimdTarget kFourLaneTarget = SimdTarget::sse2;
#else
constexpr SimdTarget kFourLaneTarget = SimdTarget::portable;
#endif

// The order matters: active() takes the last entry as its default.
std::vector<SimdTarget> detect_targets() {
    std::vector<SimdTarget> targets = {SimdTarget::scalar, kFourLaneTarget};
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) targets.push_back(SimdTarget::avx2);
    // The extensions the sixteen-lane file is compiled for (the check includes the system's
    // support for the wide registers).
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl")) {
        targets.push_back(SimdTarget::avx512);
    }
#endif
    return targets;
}

const std::vector<SimdTarget>& targets() {
    static const std::vector<SimdTarget> list = detect_targets();
    return list;
}

// The starting pointer is never null, since stem_kernels_for() has a table for every target that
// detect_targets() can list.
std::atomic<const StemKernels*>& active() {
    static std::atomic<const StemKernels*> kernels{stem_kernels_for(targets().back())};
    return kernels;
}

}  // namespace

std::string_view target_name(SimdTarget target) {
    switch (target) {
        case SimdTarget::scalar:
            return "scalar";
        case SimdTarget::portable:
            return "portable";
        case SimdTarget::sse2:
            return "sse2";
        case SimdTarget::avx2:
            return "avx2";
        case SimdTarget::avx512:
            return "avx512";
    }
    return "unknown";
}

// Tells only whether a table is built, not whether the processor can run it; check
// runnable_targets() before calling through the result.
const StemKernels* stem_kernels_for(SimdTarget target) {
    if (target == SimdTarget::scalar) return &kScalarKernels;
    if (target == kFourLaneTarget) return &kFourLaneKernels;
#if defined(__x86_64__)
    if (target == SimdTarget::avx2) return &kEightLaneKernels;
    if (target == SimdTarget::avx512) return &kSixteenLaneKernels;
#endif
    return nullptr;
}

std::span<const SimdTarget> runnable_targets() {
    return targets();
}

// Relaxed order is enough because the pointer leads to constant tables. A reference taken earlier
// keeps naming the old table after a switch.
const StemKernels& stem_kernels() {
    return *active().load(std::memory_order_relaxed);
}

// Searching the runnable list first keeps a null or unsupported table from ever being stored.
bool use_simd_target(SimdTarget target) {
    for (const SimdTarget t : targets()) {
        if (t == target) {
            active().store(stem_kernels_for(target), std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

}  // namespace daxen
