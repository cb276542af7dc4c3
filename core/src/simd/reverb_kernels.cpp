// The scalar reverb kernels, and the choice of the reverb kernels this processor runs.
#include "simd/reverb_kernels.hpp"

#include "math/subnormal.hpp"

namespace daxen {

// A const object at namespace scope is local to its file by default; extern makes these names
// refer to the tables defined in other translation units.
extern const ReverbKernels kFourLaneReverbKernels;
#if defined(__x86_64__)
extern const ReverbKernels kEightLaneReverbKernels;
#endif

namespace {

// Each slot is read before it is overwritten, so the output takes the old value and the new one is
// heard only when the line comes round again. With state 0, damping 0.5, feedback 0.8, y = 1 and
// in = 0.25, the state becomes 0.5, the slot 0.65, and acc gains 1.
void combs(CombRun* runs, std::size_t channels, std::size_t frames, float mix) {
    for (std::size_t c = 0; c < channels; ++c) {
        CombRun& r = runs[c];
        for (std::size_t j = 0; j < frames; ++j) {
            const float in = r.x[j];
            float acc = 0.0f;
            for (std::size_t k = 0; k < kReverbCombs; ++k) {
                const float y = r.at[k][j];
                r.state[k] = math::flush_subnormal(r.state[k] + (y - r.state[k]) * r.damping);
                r.at[k][j] = math::flush_subnormal(r.state[k] * r.feedback[k] + in);
                // Float addition is not associative: summing the combs in another order could
                // change the last bits and break equality with the vector kernels.
                acc = acc + y;
            }
            r.out[2 * j] = acc * mix;
        }
    }
}

// With gain 0.5, empty lines and v = 1: w1 = 1, o = -0.5, w2 = -0.5, and v becomes 0.25.
void allpasses(float* a1, float* a2, float* v, std::size_t frames, float gain) {
    for (std::size_t i = 0; i < frames; ++i) {
        const float b1 = a1[i];
        const float w1 = v[2 * i] + gain * b1;
        a1[i] = math::flush_subnormal(w1);
        // Uses w1 as computed; only the copy stored in the line is flushed.
        const float o = b1 - gain * w1;
        const float b2 = a2[i];
        const float w2 = o + gain * b2;
        a2[i] = math::flush_subnormal(w2);
        v[2 * i] = b2 - gain * w2;
    }
}

template <bool kLow, bool kHigh>
void cut_frames(StereoCut& f, float* data, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            float x = data[2 * i + c];
            if constexpr (kLow) {
                f.s1[c] = math::flush_subnormal(f.s1[c] + (x - f.s1[c]) * f.g_low);
                // Needs the s1 just updated, not the previous frame's.
                const float h = x - f.s1[c];
                f.s2[c] = math::flush_subnormal(f.s2[c] + (h - f.s2[c]) * f.g_low);
                x = h - f.s2[c];
            }
            if constexpr (kHigh) {
                f.s3[c] = math::flush_subnormal(f.s3[c] + (x - f.s3[c]) * f.g_high);
                x = f.s3[c];
            }
            data[2 * i + c] = x;
        }
    }
}

// With neither flag set, the data and the states stay untouched.
void stereo_cut(StereoCut& f, float* data, std::size_t frames) {
    if (f.low && f.high) {
        cut_frames<true, true>(f, data, frames);
    } else if (f.low) {
        cut_frames<true, false>(f, data, frames);
    } else if (f.high) {
        cut_frames<false, true>(f, data, frames);
    }
}

constexpr ReverbKernels kScalarReverbKernels{&combs, &allpasses, &stereo_cut};

}  // namespace

const ReverbKernels* reverb_kernels_for(SimdTarget target) {
    switch (target) {
        case SimdTarget::scalar:
            return &kScalarReverbKernels;
#if defined(__x86_64__)
        case SimdTarget::sse2:
            return &kFourLaneReverbKernels;
        case SimdTarget::avx2:
            return &kEightLaneReverbKernels;
#else
        case SimdTarget::portable:
            return &kFourLaneReverbKernels;
#endif
        // Null sends reverb_kernels() on to its fallback search.
        default:
            return nullptr;
    }
}

const ReverbKernels& reverb_kernels() {
    // The stem kernels' target, found by its kernels; a target these kernels are not built for
    // takes the widest runnable one that is.
    const StemKernels* active = &stem_kernels();
    const std::span<const SimdTarget> targets = runnable_targets();
    for (const SimdTarget t : targets) {
        if (stem_kernels_for(t) != active) continue;
        if (const ReverbKernels* k = reverb_kernels_for(t)) return *k;
        // The active target is found but has no reverb table.
        break;
    }
    // Walking backwards finds the widest first, which relies on runnable_targets() listing
    // narrower targets earlier.
    for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
        if (const ReverbKernels* k = reverb_kernels_for(*t)) return *k;
    }
    return kScalarReverbKernels;
}

}  // namespace daxen
