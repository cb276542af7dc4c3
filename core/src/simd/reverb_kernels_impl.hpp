// The reverb kernels for a lane count N, included once per target: the including file names the
// target's namespace in DAXEN_SIMD_NAMESPACE and is compiled for its instruction set.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/reverb_kernels.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace daxen::DAXEN_SIMD_NAMESPACE {

template <std::size_t N>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * N)));
    typedef std::int32_t I __attribute__((vector_size(4 * N)));
    typedef std::uint32_t U __attribute__((vector_size(4 * N)));
};

template <typename V>
inline V load(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
inline void store(float* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// x in every lane (not 0 + x, which would turn -0 into +0).
template <std::size_t N>
inline typename Lanes<N>::F splat(float x) {
    typename Lanes<N>::F v;
#if defined(__AVX2__)
    if constexpr (N == 8) {
        const __m256 b = _mm256_set1_ps(x);
        std::memcpy(&v, &b, sizeof v);
        return v;
    }
#endif
#if defined(__SSE2__)
    if constexpr (N == 4) {
        const __m128 b = _mm_set1_ps(x);
        std::memcpy(&v, &b, sizeof v);
        return v;
    }
#endif
    for (std::size_t q = 0; q < N; ++q) v[q] = x;
    return v;
}

// The subnormal lanes of x: with a = |bits|, a + 0x7f800000 read as signed lies above
// 0x7f800000 exactly for the subnormals.
template <std::size_t N>
inline typename Lanes<N>::I subnormal_lanes(typename Lanes<N>::F x) {
    using I = typename Lanes<N>::I;
    using U = typename Lanes<N>::U;
    U a;
    std::memcpy(&a, &x, sizeof a);
    const U shifted_bits = (a & 0x7fffffffu) + 0x7f800000u;  // unsigned: wraps
    I shifted;
    std::memcpy(&shifted, &shifted_bits, sizeof shifted);
    return shifted > 0x7f800000;
}

template <std::size_t N>
inline typename Lanes<N>::F clear_lanes(typename Lanes<N>::F x, typename Lanes<N>::I mask) {
    typename Lanes<N>::I bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= ~mask;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Whether any lane of a mask is set; a movemask where the instruction set has one.
template <std::size_t N>
inline bool any_lane(typename Lanes<N>::I mask) {
#if defined(__AVX2__)
    if constexpr (N == 8) {
        __m256 m;
        std::memcpy(&m, &mask, sizeof m);
        return _mm256_movemask_ps(m) != 0;
    }
#endif
#if defined(__SSE2__)
    if constexpr (N == 4) {
        __m128 m;
        std::memcpy(&m, &mask, sizeof m);
        return _mm_movemask_ps(m) != 0;
    }
#endif
    bool any = false;
    for (std::size_t q = 0; q < N; ++q) any = any || mask[q] != 0;
    return any;
}

// Subnormal lanes become +0. For a recursion's state: a branch taken only on the rare
// subnormal values keeps the test off the dependency chain.
template <std::size_t N>
inline typename Lanes<N>::F flush_state(typename Lanes<N>::F x) {
    const typename Lanes<N>::I subnormal = subnormal_lanes<N>(x);
    if (__builtin_expect(any_lane<N>(subnormal), 0)) return clear_lanes<N>(x, subnormal);
    return x;
}

// The same for values that are only stored: a mask, no branch.
template <std::size_t N>
inline typename Lanes<N>::F flush_value(typename Lanes<N>::F x) {
    return clear_lanes<N>(x, subnormal_lanes<N>(x));
}

inline float flush_one(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const auto shifted = static_cast<std::int32_t>((bits & 0x7fffffffu) + 0x7f800000u);
    return shifted > 0x7f800000 ? 0.0f : x;
}

// Rows become columns: r[i][j] becomes r[j][i].
template <std::size_t N>
inline void transpose(typename Lanes<N>::F (&r)[N]) {
#if defined(__AVX2__)
    if constexpr (N == 8) {
        __m256 a[8];
        std::memcpy(a, r, sizeof a);
        const __m256 t0 = _mm256_unpacklo_ps(a[0], a[1]);
        const __m256 t1 = _mm256_unpackhi_ps(a[0], a[1]);
        const __m256 t2 = _mm256_unpacklo_ps(a[2], a[3]);
        const __m256 t3 = _mm256_unpackhi_ps(a[2], a[3]);
        const __m256 t4 = _mm256_unpacklo_ps(a[4], a[5]);
        const __m256 t5 = _mm256_unpackhi_ps(a[4], a[5]);
        const __m256 t6 = _mm256_unpacklo_ps(a[6], a[7]);
        const __m256 t7 = _mm256_unpackhi_ps(a[6], a[7]);
        const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
        const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xee);
        const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
        const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xee);
        const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
        const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xee);
        const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
        const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xee);
        a[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
        a[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
        a[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
        a[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
        a[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
        a[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
        a[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
        a[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
        std::memcpy(r, a, sizeof a);
        return;
    }
#endif
#if defined(__SSE2__)
    if constexpr (N == 4) {
        __m128 a = r[0], b = r[1], c = r[2], d = r[3];
        _MM_TRANSPOSE4_PS(a, b, c, d);
        r[0] = a;
        r[1] = b;
        r[2] = c;
        r[3] = d;
        return;
    }
#endif
    // Through plain floats: g++ takes a lane written into a vector for a read of the rest.
    float t[N][N];
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) t[j][i] = r[i][j];
    }
    for (std::size_t i = 0; i < N; ++i) std::memcpy(&r[i], t[i], sizeof r[i]);
}

// One frame of one comb run, comb by comb: the scalar loop.
inline void comb_frame(CombRun& r, std::size_t j, float mix) {
    const float in = r.x[j];
    float acc = 0.0f;
    for (std::size_t k = 0; k < kReverbCombs; ++k) {
        const float y = r.at[k][j];
        r.state[k] = flush_one(r.state[k] + (y - r.state[k]) * r.damping);
        r.at[k][j] = flush_one(r.state[k] * r.feedback[k] + in);
        acc = acc + y;
    }
    r.out[2 * j] = acc * mix;
}

// N frames at a time, the eight combs of a channel in the lanes of 8 / N vectors. Loads and
// stores run along the lines and are transposed in between; the C channels' steps alternate
// frame by frame so that their recursions overlap.
template <std::size_t N, std::size_t C>
void combs_side_by_side(CombRun* runs, std::size_t frames, float mix) {
    using F = typename Lanes<N>::F;
    constexpr std::size_t kVectors = kReverbCombs / N;
    F s[C][kVectors];
    F fb[C][kVectors];
    F d[C];
    float* at[C][kReverbCombs];
    const float* x[C];
    float* out[C];
    for (std::size_t c = 0; c < C; ++c) {
        for (std::size_t k = 0; k < kReverbCombs; ++k) at[c][k] = runs[c].at[k];
        x[c] = runs[c].x;
        out[c] = runs[c].out;
        for (std::size_t v = 0; v < kVectors; ++v) {
            s[c][v] = load<F>(runs[c].state.data() + v * N);
            fb[c][v] = load<F>(runs[c].feedback.data() + v * N);
        }
        d[c] = splat<N>(runs[c].damping);
    }
    const std::size_t whole = frames - frames % N;
    for (std::size_t j = 0; j < whole; j += N) {
        F w[C][kVectors][N];  // frame j + q, combs v N to v N + N - 1
#pragma GCC unroll 8
        for (std::size_t c = 0; c < C; ++c) {
            F y[kReverbCombs];  // comb k, frames j to j + N - 1
#pragma GCC unroll 8
            for (std::size_t k = 0; k < kReverbCombs; ++k) y[k] = load<F>(at[c][k] + j);
            F acc = F{};
#pragma GCC unroll 8
            for (std::size_t k = 0; k < kReverbCombs; ++k) acc = acc + y[k];
            acc = acc * splat<N>(mix);
#pragma GCC unroll 8
            for (std::size_t q = 0; q < N; ++q) out[c][2 * (j + q)] = acc[q];
#pragma GCC unroll 8
            for (std::size_t v = 0; v < kVectors; ++v) {
#pragma GCC unroll 8
                for (std::size_t q = 0; q < N; ++q) w[c][v][q] = y[v * N + q];
                transpose<N>(w[c][v]);
            }
        }
#pragma GCC unroll 8
        for (std::size_t q = 0; q < N; ++q) {
#pragma GCC unroll 8
            for (std::size_t c = 0; c < C; ++c) {
                const F in = splat<N>(x[c][j + q]);
#pragma GCC unroll 8
                for (std::size_t v = 0; v < kVectors; ++v) {
                    s[c][v] = flush_state<N>(s[c][v] + (w[c][v][q] - s[c][v]) * d[c]);
                    w[c][v][q] = flush_value<N>(s[c][v] * fb[c][v] + in);
                }
            }
        }
#pragma GCC unroll 8
        for (std::size_t c = 0; c < C; ++c) {
#pragma GCC unroll 8
            for (std::size_t v = 0; v < kVectors; ++v) {
                transpose<N>(w[c][v]);
#pragma GCC unroll 8
                for (std::size_t q = 0; q < N; ++q) store(at[c][v * N + q] + j, w[c][v][q]);
            }
        }
    }
    for (std::size_t c = 0; c < C; ++c) {
        for (std::size_t v = 0; v < kVectors; ++v) store(runs[c].state.data() + v * N, s[c][v]);
        for (std::size_t j = whole; j < frames; ++j) comb_frame(runs[c], j, mix);
    }
}

template <std::size_t N>
void combs(CombRun* runs, std::size_t channels, std::size_t frames, float mix) {
    if (channels == 2) {
        combs_side_by_side<N, 2>(runs, frames, mix);
    } else if (channels == 1) {
        combs_side_by_side<N, 1>(runs, frames, mix);
    }
}

// N consecutive frames in the lanes: a frame reads the lines where they were written a whole
// line earlier, never in the same block, so the frames of a block are independent.
template <std::size_t N>
void allpasses(float* a1, float* a2, float* v, std::size_t frames, float gain) {
    using F = typename Lanes<N>::F;
    const F g = splat<N>(gain);
    std::size_t i = 0;
    for (; i + N <= frames; i += N) {
        F x;
#pragma GCC unroll 8
        for (std::size_t q = 0; q < N; ++q) x[q] = v[2 * (i + q)];
        const F b1 = load<F>(a1 + i);
        const F w1 = x + g * b1;
        store(a1 + i, flush_value<N>(w1));
        const F o = b1 - g * w1;
        const F b2 = load<F>(a2 + i);
        const F w2 = o + g * b2;
        store(a2 + i, flush_value<N>(w2));
        const F out = b2 - g * w2;
#pragma GCC unroll 8
        for (std::size_t q = 0; q < N; ++q) v[2 * (i + q)] = out[q];
    }
    for (; i < frames; ++i) {
        const float b1 = a1[i];
        const float w1 = v[2 * i] + gain * b1;
        a1[i] = flush_one(w1);
        const float o = b1 - gain * w1;
        const float b2 = a2[i];
        const float w2 = o + gain * b2;
        a2[i] = flush_one(w2);
        v[2 * i] = b2 - gain * w2;
    }
}

// Both channels in the first two of four lanes (the other two stay zero): the frames are a
// recursion, so only the channels run side by side.
template <bool kLow, bool kHigh>
void cut_frames(StereoCut& f, float* data, std::size_t frames) {
    using F = typename Lanes<4>::F;
    F s1 = {f.s1[0], f.s1[1], 0.0f, 0.0f};
    F s2 = {f.s2[0], f.s2[1], 0.0f, 0.0f};
    F s3 = {f.s3[0], f.s3[1], 0.0f, 0.0f};
    const F g_low = splat<4>(f.g_low);
    const F g_high = splat<4>(f.g_high);
    for (std::size_t i = 0; i < frames; ++i) {
        F x = {data[2 * i], data[2 * i + 1], 0.0f, 0.0f};
        if constexpr (kLow) {
            s1 = flush_state<4>(s1 + (x - s1) * g_low);
            const F h = x - s1;
            s2 = flush_state<4>(s2 + (h - s2) * g_low);
            x = h - s2;
        }
        if constexpr (kHigh) {
            s3 = flush_state<4>(s3 + (x - s3) * g_high);
            x = s3;
        }
        data[2 * i] = x[0];
        data[2 * i + 1] = x[1];
    }
    for (std::size_t c = 0; c < 2; ++c) {
        f.s1[c] = s1[c];
        f.s2[c] = s2[c];
        f.s3[c] = s3[c];
    }
}

void stereo_cut(StereoCut& f, float* data, std::size_t frames) {
    if (f.low && f.high) {
        cut_frames<true, true>(f, data, frames);
    } else if (f.low) {
        cut_frames<true, false>(f, data, frames);
    } else if (f.high) {
        cut_frames<false, true>(f, data, frames);
    }
}

template <std::size_t N>
constexpr ReverbKernels kernels() {
    return ReverbKernels{&combs<N>, &allpasses<N>, &stereo_cut};
}

}  // namespace daxen::DAXEN_SIMD_NAMESPACE
