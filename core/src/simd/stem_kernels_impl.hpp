// The stem kernels for a lane count N, included once per target: the including file names the
// target's namespace in DAXEN_SIMD_NAMESPACE and is compiled for its instruction set.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "math/exp_core.hpp"
#include "math/exp_table.hpp"
#include "math/kernels.hpp"
#include "math/sin_core.hpp"
#include "math/tanh_core.hpp"
#include "simd/stem_kernels.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace daxen::DAXEN_SIMD_NAMESPACE {

template <std::size_t N>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * N)));
    typedef std::int32_t I __attribute__((vector_size(4 * N)));
    typedef std::uint32_t U __attribute__((vector_size(4 * N)));
    typedef double D __attribute__((vector_size(4 * N)));  // N / 2 lanes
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

// Whether any lane of a mask is set; a movemask where the instruction set has one.
template <typename I>
inline bool any_lane(I mask) {
#if defined(__AVX512F__)
    if constexpr (sizeof(I) == 64) {
        __m512i m;
        std::memcpy(&m, &mask, sizeof m);
        return _mm512_test_epi32_mask(m, m) != 0;
    }
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(I) == 32) {
        __m256 m;
        std::memcpy(&m, &mask, sizeof m);
        return _mm256_movemask_ps(m) != 0;
    }
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(I) == 16) {
        __m128 m;
        std::memcpy(&m, &mask, sizeof m);
        return _mm_movemask_ps(m) != 0;
    }
#endif
    bool any = false;
    for (std::size_t q = 0; q < sizeof(I) / sizeof(mask[0]); ++q) any = any || mask[q] != 0;
    return any;
}

// v[q] = table[index[q]] for the lanes of a vector of doubles with 32-bit indices: a gather
// where the instruction set has one.
template <typename D, typename HI>
inline D gather(const double* table, HI index) {
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64) {
        __m256i i;
        std::memcpy(&i, &index, sizeof i);
        // The masked forms, with every lane set, start from zero rather than undefined values.
        const __m512d g = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, i, table, 8);
        D out;
        std::memcpy(&out, &g, sizeof out);
        return out;
    }
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(D) == 32) {
        __m128i i;
        std::memcpy(&i, &index, sizeof i);
        const __m256d g = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, i,
                                                   _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
        D out;
        std::memcpy(&out, &g, sizeof out);
        return out;
    }
#endif
    D out;
    for (std::size_t q = 0; q < sizeof(D) / 8; ++q) out[q] = table[index[q]];
    return out;
}

template <std::size_t N>
void scale(float* x, std::size_t count, float gain) {
    using F = typename Lanes<N>::F;
    std::size_t i = 0;
    for (; i + N <= count; i += N) store(x + i, load<F>(x + i) * gain);
    for (; i < count; ++i) x[i] = x[i] * gain;
}

template <std::size_t N>
void duck(float* x, const float* envelope, std::size_t frames) {
    using F = typename Lanes<N>::F;
    constexpr std::size_t kFrames = N / 2;
    std::size_t f = 0;
    for (; f + kFrames <= frames; f += kFrames) {
        // Each envelope value twice, for both values of its frame.
        F e;
#if defined(__AVX512F__)
        if constexpr (N == 16) {
            const __m512 wide = _mm512_zextps256_ps512(_mm256_loadu_ps(envelope + f));
            const __m512 pairs = _mm512_permutexvar_ps(
                _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0), wide);
            std::memcpy(&e, &pairs, sizeof e);
        } else
#endif
        {
            for (std::size_t j = 0; j < kFrames; ++j) e[2 * j] = e[2 * j + 1] = envelope[f + j];
        }
        store(x + 2 * f, load<F>(x + 2 * f) * e);
    }
    for (; f < frames; ++f) {
        x[2 * f] = x[2 * f] * envelope[f];
        x[2 * f + 1] = x[2 * f + 1] * envelope[f];
    }
}

// With the neighbour lane swapped in, the left lane holds L + R and L - R, the right lane
// R + L (the same sum) and R - L (exactly the negated difference), so mid + side in every lane
// is L's mid + side and R's mid - side.
template <std::size_t N>
void widen(float* x, std::size_t frames, float width) {
    using F = typename Lanes<N>::F;
#if !defined(__clang__)
    using I = typename Lanes<N>::I;
    I swap;
    for (std::size_t j = 0; j < N; ++j) swap[j] = static_cast<std::int32_t>(j ^ 1);
#endif
    constexpr std::size_t kFrames = N / 2;
    std::size_t f = 0;
    for (; f + kFrames <= frames; f += kFrames) {
        const F v = load<F>(x + 2 * f);
#if defined(__clang__)
        // clang has no __builtin_shuffle; the same swap with constant indices.
        F w;
        if constexpr (N == 4) {
            w = __builtin_shufflevector(v, v, 1, 0, 3, 2);
        } else if constexpr (N == 8) {
            w = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
        } else {
            static_assert(N == 16);
            w = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        }
#else
        const F w = __builtin_shuffle(v, swap);
#endif
        const F mid = (v + w) * 0.5f;
        const F side = (v - w) * 0.5f * width;
        store(x + 2 * f, mid + side);
    }
    for (; f < frames; ++f) {
        const float l = x[2 * f];
        const float r = x[2 * f + 1];
        const float mid = (l + r) * 0.5f;
        const float side = (l - r) * 0.5f * width;
        x[2 * f] = mid + side;
        x[2 * f + 1] = mid - side;
    }
}

// K floats a stride apart, widened to doubles (plain loads: faster here than a gather).
template <std::size_t K>
struct Column {
    typedef double D __attribute__((vector_size(8 * K)));
    typedef float H __attribute__((vector_size(4 * K)));
};

template <std::size_t K>
inline typename Column<K>::D column(const float* p, std::size_t stride) {
    typename Column<K>::H h;
    for (std::size_t q = 0; q < K; ++q) h[q] = p[q * stride];
    return __builtin_convertvector(h, typename Column<K>::D);
}

// Groups of U K blocks from block b on, one block per f64 lane and U vectors side by side so
// that their additions overlap; returns the first block left.
template <std::size_t K, std::size_t U>
std::size_t square_sums_lanes(const float* x, std::size_t block_size, std::size_t b,
                              std::size_t blocks, double* sums) {
    using D = typename Column<K>::D;
    for (; b + U * K <= blocks; b += U * K) {
        D acc[U] = {};
        const float* base = x + b * block_size;
        for (std::size_t i = 0; i < block_size; ++i) {
            for (std::size_t u = 0; u < U; ++u) {
                const D v = column<K>(base + u * K * block_size + i, block_size);
                acc[u] = acc[u] + v * v;
            }
        }
        for (std::size_t u = 0; u < U; ++u) {
            for (std::size_t q = 0; q < K; ++q) sums[b + u * K + q] = acc[u][q];
        }
    }
    return b;
}

template <std::size_t N>
void square_sums(const float* x, std::size_t block_size, std::size_t blocks, double* sums) {
    // One block per f64 lane: two vectors of N / 2, one, then one of N / 4 for the wide
    // targets.
    std::size_t b = square_sums_lanes<N / 2, 2>(x, block_size, 0, blocks, sums);
    b = square_sums_lanes<N / 2, 1>(x, block_size, b, blocks, sums);
    if constexpr (N >= 16) b = square_sums_lanes<N / 4, 1>(x, block_size, b, blocks, sums);
    for (; b < blocks; ++b) {
        double sum = 0.0;
        const float* block = x + b * block_size;
        for (std::size_t i = 0; i < block_size; ++i) {
            const double v = static_cast<double>(block[i]);
            sum = sum + v * v;
        }
        sums[b] = sum;
    }
}

// Each lane keeps the running peak of its own values; the lanes' peaks are then folded by the
// same rule. A larger value always wins and NaN never does, so the fold order does not matter.
template <std::size_t N>
float sum_peak(const float* a, const float* b, const float* c, const float* d, std::size_t count,
               float floor) {
    using F = typename Lanes<N>::F;
    using I = typename Lanes<N>::I;
    F peak = F{} + floor;
    F negative_zero;
    for (std::size_t q = 0; q < N; ++q) negative_zero[q] = -0.0f;
    const I magnitude = I{} + 0x7fffffff;
    std::size_t i = 0;
    for (; i + N <= count; i += N) {
        const F s =
            (((negative_zero + load<F>(a + i)) + load<F>(b + i)) + load<F>(c + i)) + load<F>(d + i);
        I bits;
        std::memcpy(&bits, &s, sizeof bits);
        bits &= magnitude;
        F m;
        std::memcpy(&m, &bits, sizeof m);
        const I larger = m > peak;
        I p;
        std::memcpy(&p, &peak, sizeof p);
        p = (bits & larger) | (p & ~larger);
        std::memcpy(&peak, &p, sizeof peak);
    }
    float result = floor;
    for (std::size_t q = 0; q < N; ++q) {
        if (peak[q] > result) result = peak[q];
    }
    for (; i < count; ++i) {
        const float s = -0.0f + a[i] + b[i] + c[i] + d[i];
        const float m = std::fabs(s);
        if (m > result) result = m;
    }
    return result;
}

// math::flush_subnormal's rule, written out here so that nothing this file compiles for its
// instruction set is shared with the other files: with a = |bits|, a + 0x7f800000 read as
// signed lies above 0x7f800000 exactly for the subnormals, which become +0.
inline float flush_one(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const auto shifted = static_cast<std::int32_t>((bits & 0x7fffffffu) + 0x7f800000u);
    return shifted > 0x7f800000 ? 0.0f : x;
}

// The same rule in every lane.
template <std::size_t N>
void flush_subnormals(float* x, std::size_t count) {
    using F = typename Lanes<N>::F;
    using I = typename Lanes<N>::I;
    using U = typename Lanes<N>::U;
    std::size_t i = 0;
    for (; i + N <= count; i += N) {
        U a;
        std::memcpy(&a, x + i, sizeof a);
        const U shifted_bits = (a & 0x7fffffffu) + 0x7f800000u;  // unsigned: wraps
        I shifted;
        std::memcpy(&shifted, &shifted_bits, sizeof shifted);
        const I subnormal = shifted > 0x7f800000;
        I bits;
        std::memcpy(&bits, &a, sizeof bits);
        bits &= ~subnormal;
        F v;
        std::memcpy(&v, &bits, sizeof v);
        store(x + i, v);
    }
    for (; i < count; ++i) x[i] = flush_one(x[i]);
}

// math::tanh of N / 2 values at once, each lane through the scalar kernel's own double steps
// (tanh_core.hpp and exp_core.hpp, written out here for the lanes so that nothing this file
// compiles for its instruction set is shared with the other files) and its rounding check;
// lanes that are special or need the exact path go to math::tanh itself.
// N / 2 lanes of f32 and f64: the halves of a vector of N floats widened to doubles.
template <std::size_t N>
struct Halves {
    typedef float H __attribute__((vector_size(2 * N)));
    typedef std::int32_t HI __attribute__((vector_size(2 * N)));
    typedef double D __attribute__((vector_size(4 * N)));
    typedef std::int64_t DI __attribute__((vector_size(4 * N)));
};

// Lanes of a (N / 2 floats) with their bits and masks: the argument of the double steps is
// |v| where they apply and 1/2 elsewhere (replaced afterwards).
template <std::size_t N>
struct TanhLanes {
    typename Halves<N>::HI bits;
    typename Halves<N>::HI tiny;     // |v| < 2^-13: tanh v rounds to v
    typename Halves<N>::HI regular;  // 2^-13 <= |v| < 10: the double steps
    typename Halves<N>::D a;
};

template <std::size_t N>
inline TanhLanes<N> tanh_lanes(typename Halves<N>::H v) {
    using namespace math::detail;
    using H = typename Halves<N>::H;
    using HI = typename Halves<N>::HI;
    using D = typename Halves<N>::D;
    TanhLanes<N> l;
    std::memcpy(&l.bits, &v, sizeof l.bits);
    const HI abs_bits = l.bits & 0x7fffffff;
    l.tiny = abs_bits < static_cast<std::int32_t>(kTanhTinyBits);
    l.regular = ~l.tiny & (abs_bits < static_cast<std::int32_t>(kTanhOneBits));
    const HI a_bits = (abs_bits & l.regular) | (0x3f000000 & ~l.regular);
    H a;
    std::memcpy(&a, &a_bits, sizeof a);
    l.a = __builtin_convertvector(a, D);
    return l;
}

// detail::tanh_fast of lanes in [2^-13, 10), the same double steps as tanh_core.hpp and
// exp_core.hpp (written out here for the lanes so that nothing this file compiles for its
// instruction set is shared with the other files), in its two halves: the series below 1/16,
// and (e - 1) / (e + 1) with e = detail::exp_fast(2a) above.
template <std::size_t N>
inline typename Halves<N>::D tanh_series(typename Halves<N>::D a) {
    using D = typename Halves<N>::D;
    const D s = a * a;
    return a + a * s *
                   (-1.0 / 3.0 +
                    s * (2.0 / 15.0 + s * (-17.0 / 315.0 +
                                           s * (62.0 / 2835.0 + s * (-1382.0 / 155925.0 +
                                                                     s * (21844.0 / 6081075.0))))));
}

template <std::size_t N>
inline typename Halves<N>::D tanh_ratio(typename Halves<N>::D a) {
    using namespace math::detail;
    using D = typename Halves<N>::D;
    using DI = typename Halves<N>::DI;
    using HI = typename Halves<N>::HI;
    const D x = 2.0 * a;
    // x > 0, so nearest() is t + 1/2 truncated; t < 2^31.
    const HI k = __builtin_convertvector(x * k64ByLn2 + 0.5, HI);
    const D kd = __builtin_convertvector(k, D);
    const D u = (x - kd * kLn2By64[0]) - kd * kLn2By64[1];
    const D p =
        1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0)))));
    // The high parts of the double-double table: every other double.
    const D table = gather<D>(&kExp2Table[0].hi, (k & 63) * 2);
    const DI scale_bits = (__builtin_convertvector(k >> 6, DI) + 1023) << 52;
    D scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    const D e = table * p * scale;
    return (e - 1.0) / (e + 1.0);
}

// The lanes of detail::tanh_fast, each half computed only when a lane needs it.
template <std::size_t N>
inline typename Halves<N>::D tanh_fast(typename Halves<N>::D a) {
    using namespace math::detail;
    using D = typename Halves<N>::D;
    using DI = typename Halves<N>::DI;
    const DI use_series = a < kTanhSeriesEnd;
    if (!any_lane(use_series)) return tanh_ratio<N>(a);
    const D series = tanh_series<N>(a);
    if (!any_lane(~use_series)) return series;
    const D ratio = tanh_ratio<N>(a);
    DI sb;
    DI rb;
    std::memcpy(&sb, &series, sizeof sb);
    std::memcpy(&rb, &ratio, sizeof rb);
    const DI out_bits = (sb & use_series) | (rb & ~use_series);
    D out;
    std::memcpy(&out, &out_bits, sizeof out);
    return out;
}

// math::tanh of every lane of v from the double value y of its regular lanes: the scalar
// kernel's rounding check (a result within 2^-42 of a rounding boundary takes the exact path),
// and math::tanh itself for the lanes that are special or need the exact path.
template <std::size_t N>
inline typename Halves<N>::H tanh_round(typename Halves<N>::H v, const TanhLanes<N>& l,
                                        typename Halves<N>::D y) {
    using H = typename Halves<N>::H;
    using HI = typename Halves<N>::HI;
    // Clear where every value within 2^-42 of y rounds to the same f32.
    const H below = __builtin_convertvector(y * (1.0 - 0x1p-42), H);
    const H above = __builtin_convertvector(y * (1.0 + 0x1p-42), H);
    const HI done = (below == above) & (below != 0.0f) & l.regular;
    HI out_bits;
    std::memcpy(&out_bits, &below, sizeof out_bits);
    out_bits =
        ((out_bits | (l.bits & static_cast<std::int32_t>(0x80000000u))) & done) | (l.bits & l.tiny);
    H out;
    std::memcpy(&out, &out_bits, sizeof out);
    const HI rest = ~(done | l.tiny);
    if (__builtin_expect(any_lane(rest), 0)) {
        for (std::size_t q = 0; q < N / 2; ++q) {
            if (rest[q] != 0) out[q] = math::tanh(v[q]);
        }
    }
    return out;
}

// x[i] = math::tanh(drive * x[i]) * makeup, N / 2 values at a time. Vectors whose lanes are all
// tiny (silent stretches) are their own tanh and skip the double steps.
template <std::size_t N>
void saturate(float* x, std::size_t count, float drive, float makeup) {
    using H = typename Halves<N>::H;
    constexpr std::size_t kCount = N / 2;
    std::size_t i = 0;
    for (; i + kCount <= count; i += kCount) {
        const H v = drive * load<H>(x + i);
        const TanhLanes<N> l = tanh_lanes<N>(v);
        if (!any_lane(~l.tiny)) {
            store(x + i, v * makeup);
            continue;
        }
        const typename Halves<N>::D y = tanh_fast<N>(l.a);
        store(x + i, tanh_round<N>(v, l, y) * makeup);
    }
    for (; i < count; ++i) x[i] = math::tanh(drive * x[i]) * makeup;
}

// math::sin of every lane of v: the double steps of sin_core.hpp below 512 (written out here
// for the lanes), the scalar kernel's rounding check, and math::sin itself for the lanes
// beyond the table's range or that need the exact path.
template <std::size_t N>
inline typename Halves<N>::H sin_half(typename Halves<N>::H v) {
    using namespace math::detail;
    using H = typename Halves<N>::H;
    using HI = typename Halves<N>::HI;
    using D = typename Halves<N>::D;
    using DI = typename Halves<N>::DI;
    HI bits;
    std::memcpy(&bits, &v, sizeof bits);
    const HI abs_bits = bits & 0x7fffffff;
    const HI tiny = abs_bits < static_cast<std::int32_t>(kSinTinyBits);
    const HI regular = ~tiny & (abs_bits < static_cast<std::int32_t>(kSinTableEndBits));
    // Lanes outside the table's range are computed on 1 and replaced below.
    const HI a_bits = (abs_bits & regular) | (0x3f800000 & ~regular);
    H a_f;
    std::memcpy(&a_f, &a_bits, sizeof a_f);
    const D a = __builtin_convertvector(a_f, D);
    // a > 0: nearest() adds one half and truncates.
    const HI k = __builtin_convertvector(a * k32ByPi + 0.5, HI);
    const D kd = __builtin_convertvector(k, D);
    const D r = ((a - kd * kPiBy32[0]) - kd * kPiBy32[1]) - kd * kPiBy32[2];
    const HI row = (k & 63) * 2;
    const D sin_j = gather<D>(&kSinCos[0][0], row);
    const D cos_j = gather<D>(&kSinCos[0][1], row);
    const D s = r * r;
    const D s2 = s * s;
    const D sin_r = r + (r * s) * ((-1.0 / 6.0 + s * (1.0 / 120.0)) + s2 * (-1.0 / 5040.0));
    const D cos_r =
        (1.0 + s * (-0.5 + s * (1.0 / 24.0))) + (s2 * s) * (-1.0 / 720.0 + s * (1.0 / 40320.0));
    const D y = sin_j * cos_r + cos_j * sin_r;
    const DI negative = y < 0.0;
    const D minus_y = -y;
    DI y_bits;
    DI minus_bits;
    std::memcpy(&y_bits, &y, sizeof y_bits);
    std::memcpy(&minus_bits, &minus_y, sizeof minus_bits);
    const DI magnitude_bits = (minus_bits & negative) | (y_bits & ~negative);
    D magnitude;
    std::memcpy(&magnitude, &magnitude_bits, sizeof magnitude);
    const H below = __builtin_convertvector(magnitude * (1.0 - 0x1p-42), H);
    const H above = __builtin_convertvector(magnitude * (1.0 + 0x1p-42), H);
    const HI done = (below == above) & (below != 0.0f) & regular;
    // The result's sign: the argument's times the sine's.
    const HI negative_sine = __builtin_convertvector(negative, HI);
    const HI sign = (bits ^ negative_sine) & static_cast<std::int32_t>(0x80000000u);
    HI out_bits;
    std::memcpy(&out_bits, &below, sizeof out_bits);
    out_bits = ((out_bits | sign) & done) | (bits & tiny);
    H out;
    std::memcpy(&out, &out_bits, sizeof out);
    const HI rest = ~(done | tiny);
    if (__builtin_expect(any_lane(rest), 0)) {
        for (std::size_t q = 0; q < N / 2; ++q) {
            if (rest[q] != 0) out[q] = math::sin(v[q]);
        }
    }
    return out;
}

// x[i] = math::sin(w * x[i]) * amp[i] * gain, N / 2 values at a time.
template <std::size_t N>
void sine(float* x, const float* amp, std::size_t count, float w, float gain) {
    using H = typename Halves<N>::H;
    constexpr std::size_t kCount = N / 2;
    std::size_t i = 0;
    for (; i + kCount <= count; i += kCount) {
        store(x + i, sin_half<N>(w * load<H>(x + i)) * load<H>(amp + i) * gain);
    }
    for (; i < count; ++i) x[i] = math::sin(w * x[i]) * amp[i] * gain;
}

// flush_one in every lane; a branch taken only on the rare subnormal lanes keeps the test off
// the filter's dependency chain.
template <typename F, typename I, typename U>
inline F flush_lanes(F x) {
    U a;
    std::memcpy(&a, &x, sizeof a);
    const U shifted_bits = (a & 0x7fffffffu) + 0x7f800000u;  // unsigned: wraps
    I shifted;
    std::memcpy(&shifted, &shifted_bits, sizeof shifted);
    const I subnormal = shifted > 0x7f800000;
    if (__builtin_expect(any_lane(subnormal), 0)) {
        I bits;
        std::memcpy(&bits, &x, sizeof bits);
        bits &= ~subnormal;
        std::memcpy(&x, &bits, sizeof x);
    }
    return x;
}

// The stem filter bank with its eight lanes in vectors of N: the same steps as the scalar
// loop, lane by lane.
template <std::size_t N>
void filter_bank(StemFilterBank& f, std::size_t begin, std::size_t end) {
    using F = typename Lanes<N>::F;
    using I = typename Lanes<N>::I;
    using U = typename Lanes<N>::U;
    constexpr std::size_t kVectors = 8 / N;
    F g_low[kVectors], g_high[kVectors], s1[kVectors], s2[kVectors], s3[kVectors];
    I low[kVectors], high[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v) {
        std::memcpy(&g_low[v], f.g_low.data() + v * N, sizeof(F));
        std::memcpy(&g_high[v], f.g_high.data() + v * N, sizeof(F));
        std::memcpy(&s1[v], f.s1.data() + v * N, sizeof(F));
        std::memcpy(&s2[v], f.s2.data() + v * N, sizeof(F));
        std::memcpy(&s3[v], f.s3.data() + v * N, sizeof(F));
        std::memcpy(&low[v], f.low.data() + v * N, sizeof(I));
        std::memcpy(&high[v], f.high.data() + v * N, sizeof(I));
    }
    float* const d[4] = {f.data[0], f.data[1], f.data[2], f.data[3]};
    for (std::size_t i = begin; i < end; ++i) {
        for (std::size_t v = 0; v < kVectors; ++v) {
            // Lanes 2 b + c of this vector: channel c of buffer v N / 2 + b.
            F x;
            for (std::size_t b = 0; b < N / 2; ++b) {
                float* p = d[v * N / 2 + b] + 2 * i;
                x[2 * b] = p[0];
                x[2 * b + 1] = p[1];
            }
            s1[v] = flush_lanes<F, I, U>(s1[v] + (x - s1[v]) * g_low[v]);
            const F h = x - s1[v];
            s2[v] = flush_lanes<F, I, U>(s2[v] + (h - s2[v]) * g_low[v]);
            const F hp = h - s2[v];
            I hb, xb;
            std::memcpy(&hb, &hp, sizeof hb);
            std::memcpy(&xb, &x, sizeof xb);
            const I yb = (hb & low[v]) | (xb & ~low[v]);
            F y;
            std::memcpy(&y, &yb, sizeof y);
            s3[v] = flush_lanes<F, I, U>(s3[v] + (y - s3[v]) * g_high[v]);
            I sb;
            std::memcpy(&sb, &s3[v], sizeof sb);
            const I ob = (sb & high[v]) | (yb & ~high[v]);
            F out;
            std::memcpy(&out, &ob, sizeof out);
            for (std::size_t b = 0; b < N / 2; ++b) {
                float* p = d[v * N / 2 + b] + 2 * i;
                p[0] = out[2 * b];
                p[1] = out[2 * b + 1];
            }
        }
    }
    for (std::size_t v = 0; v < kVectors; ++v) {
        std::memcpy(f.s1.data() + v * N, &s1[v], sizeof(F));
        std::memcpy(f.s2.data() + v * N, &s2[v], sizeof(F));
        std::memcpy(f.s3.data() + v * N, &s3[v], sizeof(F));
    }
}

#if defined(__AVX2__)
// The filter bank's eight lanes in AVX2 registers, two frames at a time: each buffer's two
// frames with one 16-byte access, both frames computed without the flushes and all six states
// tested at once; where one turned subnormal (rarely), both frames are computed again from the
// states before them, flushing as they go. Where no state is subnormal the flushes change
// nothing, so both ways give the scalar loop's values.
struct BankLanes {
    __m256 s1;
    __m256 s2;
    __m256 s3;
};

// Lanes of v that are subnormal, as all-ones: |v| + 0x7f800000 read as signed lies above
// 0x7f800000 exactly for them.
inline __m256i subnormal_lanes(__m256 v) {
    const __m256i bits = _mm256_castps_si256(v);
    const __m256i magic = _mm256_set1_epi32(0x7f800000);
    return _mm256_cmpgt_epi32(
        _mm256_add_epi32(_mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff)), magic), magic);
}

template <bool flush>
inline __m256 bank_lanes_step(BankLanes& s, __m256 x, __m256 g_low, __m256 g_high, __m256 low,
                              __m256 high) {
    const auto flushed = [](__m256 v) {
        if constexpr (flush) {
            return _mm256_andnot_ps(_mm256_castsi256_ps(subnormal_lanes(v)), v);
        } else {
            return v;
        }
    };
    s.s1 = flushed(_mm256_add_ps(s.s1, _mm256_mul_ps(_mm256_sub_ps(x, s.s1), g_low)));
    const __m256 h = _mm256_sub_ps(x, s.s1);
    s.s2 = flushed(_mm256_add_ps(s.s2, _mm256_mul_ps(_mm256_sub_ps(h, s.s2), g_low)));
    const __m256 y = _mm256_blendv_ps(x, _mm256_sub_ps(h, s.s2), low);
    s.s3 = flushed(_mm256_add_ps(s.s3, _mm256_mul_ps(_mm256_sub_ps(y, s.s3), g_high)));
    return _mm256_blendv_ps(y, s.s3, high);
}

inline __m256i bank_lanes_subnormal(const BankLanes& s) {
    return _mm256_or_si256(_mm256_or_si256(subnormal_lanes(s.s1), subnormal_lanes(s.s2)),
                           subnormal_lanes(s.s3));
}

inline void filter_bank_pairs(StemFilterBank& f, std::size_t begin, std::size_t end) {
    const __m256 g_low = _mm256_loadu_ps(f.g_low.data());
    const __m256 g_high = _mm256_loadu_ps(f.g_high.data());
    // All-ones lanes select by their top bit.
    const __m256 low = _mm256_loadu_ps(reinterpret_cast<const float*>(f.low.data()));
    const __m256 high = _mm256_loadu_ps(reinterpret_cast<const float*>(f.high.data()));
    BankLanes s{_mm256_loadu_ps(f.s1.data()), _mm256_loadu_ps(f.s2.data()),
                _mm256_loadu_ps(f.s3.data())};
    float* const a = f.data[0];
    float* const b = f.data[1];
    float* const c = f.data[2];
    float* const d = f.data[3];
    std::size_t i = begin;
    for (; i + 2 <= end; i += 2) {
        // [a_i a_i+1 | c_i c_i+1] and [b_i b_i+1 | d_i d_i+1], two floats per frame.
        const __m256d ac = _mm256_castps_pd(_mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(a + 2 * i)), _mm_loadu_ps(c + 2 * i), 1));
        const __m256d bd = _mm256_castps_pd(_mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(b + 2 * i)), _mm_loadu_ps(d + 2 * i), 1));
        const __m256 x0 = _mm256_castpd_ps(_mm256_unpacklo_pd(ac, bd));
        const __m256 x1 = _mm256_castpd_ps(_mm256_unpackhi_pd(ac, bd));
        const BankLanes before = s;
        __m256 y0 = bank_lanes_step<false>(s, x0, g_low, g_high, low, high);
        const __m256i first = bank_lanes_subnormal(s);
        __m256 y1 = bank_lanes_step<false>(s, x1, g_low, g_high, low, high);
        const __m256i any = _mm256_or_si256(first, bank_lanes_subnormal(s));
        if (__builtin_expect(!_mm256_testz_si256(any, any), 0)) {
            s = before;
            y0 = bank_lanes_step<true>(s, x0, g_low, g_high, low, high);
            y1 = bank_lanes_step<true>(s, x1, g_low, g_high, low, high);
        }
        const __m256d y0d = _mm256_castps_pd(y0);
        const __m256d y1d = _mm256_castps_pd(y1);
        const __m256 out_ac = _mm256_castpd_ps(_mm256_unpacklo_pd(y0d, y1d));
        const __m256 out_bd = _mm256_castpd_ps(_mm256_unpackhi_pd(y0d, y1d));
        _mm_storeu_ps(a + 2 * i, _mm256_castps256_ps128(out_ac));
        _mm_storeu_ps(c + 2 * i, _mm256_extractf128_ps(out_ac, 1));
        _mm_storeu_ps(b + 2 * i, _mm256_castps256_ps128(out_bd));
        _mm_storeu_ps(d + 2 * i, _mm256_extractf128_ps(out_bd, 1));
    }
    if (i < end) {
        // The last odd frame alone.
        float* const p[4] = {a + 2 * i, b + 2 * i, c + 2 * i, d + 2 * i};
        alignas(32) float x[8];
        for (std::size_t q = 0; q < 8; ++q) x[q] = p[q / 2][q % 2];
        _mm256_store_ps(x, bank_lanes_step<true>(s, _mm256_load_ps(x), g_low, g_high, low, high));
        for (std::size_t q = 0; q < 8; ++q) p[q / 2][q % 2] = x[q];
    }
    _mm256_storeu_ps(f.s1.data(), s.s1);
    _mm256_storeu_ps(f.s2.data(), s.s2);
    _mm256_storeu_ps(f.s3.data(), s.s3);
}
#endif

template <std::size_t N>
constexpr StemKernels kernels() {
    // The filter bank has eight chains: eight lanes at most, in AVX2 registers two frames at
    // a time.
    constexpr std::size_t kBank = N < 8 ? N : 8;
    void (*bank)(StemFilterBank&, std::size_t, std::size_t) = &filter_bank<kBank>;
#if defined(__AVX2__)
    if constexpr (kBank == 8) bank = &filter_bank_pairs;
#endif
    return StemKernels{&scale<N>,    &duck<N>, &widen<N>, &square_sums<N>,     &sum_peak<N>,
                       &saturate<N>, &sine<N>, bank,      &flush_subnormals<N>};
}

}  // namespace daxen::DAXEN_SIMD_NAMESPACE
