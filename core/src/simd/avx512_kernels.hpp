// The sixteen-lane target's kernels written for AVX-512 registers: tanh and sine of eight f32
// lanes through the scalar kernels' double steps, and the filter bank two frames at a time,
// with mask registers for the lane choices; included only by the file compiled for AVX-512.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512DQ__)
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "math/exp_core.hpp"
#include "math/exp_table.hpp"
#include "math/kernels.hpp"
#include "math/sin_core.hpp"
#include "math/tanh_core.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen::avx512 {

// The tables' doubles one after another, so that a gather reads entry j at index j.
template <typename F>
constexpr std::array<double, 64> dense(F entry) {
    std::array<double, 64> out{};
    for (std::size_t j = 0; j < 64; ++j) out[j] = entry(j);
    return out;
}
alignas(64) inline constexpr std::array<double, 64> kExp2Hi = dense([](std::size_t j) {
    return math::detail::kExp2Table[j].hi;
});
alignas(64) inline constexpr std::array<double, 64> kSinJ = dense([](std::size_t j) {
    return math::detail::kSinCos[j][0];
});
alignas(64) inline constexpr std::array<double, 64> kCosJ = dense([](std::size_t j) {
    return math::detail::kSinCos[j][1];
});

inline __m512d constant(double c) {
    return _mm512_set1_pd(c);
}

inline __m512d gather(const std::array<double, 64>& table, __m256i index) {
    // The masked form, with every lane set, starts from zero rather than undefined values.
    return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, index, table.data(), 8);
}

// The lanes of the positive double y whose nearest f32 is certain: the double steps are within
// kFastSlack units of y's last place of the exact value, and no rounding boundary lies that
// near (the scalar kernels' round_to_f32 test: the 29 bits below the f32's last place are
// farther than the slack from half of it), and y is at least the smallest normal f32.
inline __mmask8 rounding_clear(__mmask8 lanes, __m512d y) {
    using math::detail::kFastSlack;
    const __m512i bits = _mm512_castpd_si512(y);
    // (rem - (half - slack)) mod 2^29 exceeds 2 slack exactly when |rem - half| > slack.
    const __m512i shifted = _mm512_and_si512(
        _mm512_sub_epi64(bits,
                         _mm512_set1_epi64(static_cast<std::int64_t>(0x10000000 - kFastSlack))),
        _mm512_set1_epi64(0x1fffffff));
    const __mmask8 clear = _mm512_mask_cmpgt_epu64_mask(
        lanes, shifted, _mm512_set1_epi64(static_cast<std::int64_t>(2 * kFastSlack)));
    return _mm512_mask_cmp_pd_mask(clear, y, constant(0x1p-126), _CMP_GE_OQ);
}

// detail::exp_fast(x) for x > 0 (below 2^31 ln2 / 64): k = nearest(x 64 / ln2), the reduced
// argument, the polynomial, then 2^(k mod 64 / 64) p 2^(k / 64). The last factor is exact: a
// scale by 2^floor(k / 64), as the scalar kernel's multiplication by pow2(k >> 6).
inline __m512d exp_fast(__m512d x) {
    using namespace math::detail;
    const __m256i k =
        _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(x, constant(k64ByLn2)), constant(0.5)));
    const __m512d kd = _mm512_cvtepi32_pd(k);
    const __m512d u = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(kd, constant(kLn2By64[0]))),
                                    _mm512_mul_pd(kd, constant(kLn2By64[1])));
    __m512d p = _mm512_add_pd(constant(1.0 / 24.0), _mm512_mul_pd(u, constant(1.0 / 120.0)));
    p = _mm512_add_pd(constant(1.0 / 6.0), _mm512_mul_pd(u, p));
    p = _mm512_add_pd(constant(0.5), _mm512_mul_pd(u, p));
    p = _mm512_add_pd(constant(1.0), _mm512_mul_pd(u, p));
    p = _mm512_add_pd(constant(1.0), _mm512_mul_pd(u, p));
    const __m512d table = gather(kExp2Hi, _mm256_and_si256(k, _mm256_set1_epi32(63)));
    return _mm512_scalef_pd(_mm512_mul_pd(table, p), _mm512_mul_pd(kd, constant(1.0 / 64.0)));
}

// detail::tanh_series(a).
inline __m512d tanh_series(__m512d a) {
    const __m512d s = _mm512_mul_pd(a, a);
    __m512d t = _mm512_add_pd(constant(-1382.0 / 155925.0),
                              _mm512_mul_pd(s, constant(21844.0 / 6081075.0)));
    t = _mm512_add_pd(constant(62.0 / 2835.0), _mm512_mul_pd(s, t));
    t = _mm512_add_pd(constant(-17.0 / 315.0), _mm512_mul_pd(s, t));
    t = _mm512_add_pd(constant(2.0 / 15.0), _mm512_mul_pd(s, t));
    t = _mm512_add_pd(constant(-1.0 / 3.0), _mm512_mul_pd(s, t));
    return _mm512_add_pd(a, _mm512_mul_pd(_mm512_mul_pd(a, s), t));
}

// math::tanh of eight lanes. Lanes below 2^-13 are their own tanh; from 2^-13 to 10 the double
// steps of detail::tanh_fast (the series below 1/16, each half computed only when a lane needs
// it) with the rounding check; the rest, and the lanes whose rounding is not clear, go to
// math::tanh itself.
inline __m256 tanh8(__m256 v) {
    using namespace math::detail;
    const __m256i bits = _mm256_castps_si256(v);
    const __m256i abs_bits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff));
    const __mmask8 tiny =
        _mm256_cmplt_epi32_mask(abs_bits, _mm256_set1_epi32(static_cast<int>(kTanhTinyBits)));
    if (tiny == 0xff) return v;  // silent stretches
    const __mmask8 regular = _mm256_mask_cmplt_epi32_mask(
        static_cast<__mmask8>(~tiny), abs_bits, _mm256_set1_epi32(static_cast<int>(kTanhOneBits)));
    // Lanes outside the double steps' range are computed on 1/2 and replaced below.
    const __m512d a = _mm512_cvtps_pd(
        _mm256_mask_blend_ps(regular, _mm256_set1_ps(0.5f), _mm256_castsi256_ps(abs_bits)));
    const __mmask8 series = _mm512_cmp_pd_mask(a, constant(kTanhSeriesEnd), _CMP_LT_OQ);
    __m512d y = _mm512_setzero_pd();
    if (series != 0xff) {
        const __m512d e = exp_fast(_mm512_mul_pd(constant(2.0), a));
        y = _mm512_div_pd(_mm512_sub_pd(e, constant(1.0)), _mm512_add_pd(e, constant(1.0)));
    }
    if (series != 0) y = _mm512_mask_mov_pd(y, series, tanh_series(a));
    const __mmask8 done = rounding_clear(regular, y);
    // The rounded magnitude with the argument's sign; tiny lanes keep the argument.
    const __m256i rounded = _mm256_castps_si256(_mm512_cvtpd_ps(y));
    const __m256i signed_result = _mm256_ternarylogic_epi32(
        rounded, bits, _mm256_set1_epi32(static_cast<int>(0x80000000u)), 0xf8);  // a | (b & c)
    __m256 out = _mm256_mask_blend_ps(done, v, _mm256_castsi256_ps(signed_result));
    const auto rest = static_cast<unsigned>(static_cast<__mmask8>(~(done | tiny)));
    if (__builtin_expect(rest != 0, 0)) {
        alignas(32) float lanes[8];
        alignas(32) float in[8];
        _mm256_store_ps(lanes, out);
        _mm256_store_ps(in, v);
        for (unsigned q = 0; q < 8; ++q) {
            if ((rest >> q) & 1u) lanes[q] = math::tanh(in[q]);
        }
        out = _mm256_load_ps(lanes);
    }
    return out;
}

// math::sin of eight lanes: below 2^-12 the argument itself; below 512 the double steps of
// sin_core.hpp with the rounding check; the rest, and the lanes whose rounding is not clear,
// go to math::sin itself.
inline __m256 sin8(__m256 v) {
    using namespace math::detail;
    const __m256i bits = _mm256_castps_si256(v);
    const __m256i abs_bits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff));
    const __mmask8 tiny =
        _mm256_cmplt_epi32_mask(abs_bits, _mm256_set1_epi32(static_cast<int>(kSinTinyBits)));
    if (tiny == 0xff) return v;
    const __mmask8 regular =
        _mm256_mask_cmplt_epi32_mask(static_cast<__mmask8>(~tiny), abs_bits,
                                     _mm256_set1_epi32(static_cast<int>(kSinTableEndBits)));
    // Lanes outside the table's range are computed on 1 and replaced below.
    const __m512d a = _mm512_cvtps_pd(
        _mm256_mask_blend_ps(regular, _mm256_set1_ps(1.0f), _mm256_castsi256_ps(abs_bits)));
    // a > 0: nearest() adds one half and truncates.
    const __m256i k =
        _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(a, constant(k32ByPi)), constant(0.5)));
    const __m512d kd = _mm512_cvtepi32_pd(k);
    const __m512d r =
        _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(a, _mm512_mul_pd(kd, constant(kPiBy32[0]))),
                                    _mm512_mul_pd(kd, constant(kPiBy32[1]))),
                      _mm512_mul_pd(kd, constant(kPiBy32[2])));
    const __m256i row = _mm256_and_si256(k, _mm256_set1_epi32(63));
    const __m512d sin_j = gather(kSinJ, row);
    const __m512d cos_j = gather(kCosJ, row);
    // detail::sin_near.
    const __m512d s = _mm512_mul_pd(r, r);
    const __m512d s2 = _mm512_mul_pd(s, s);
    const __m512d sin_r = _mm512_add_pd(
        r, _mm512_mul_pd(_mm512_mul_pd(r, s),
                         _mm512_add_pd(_mm512_add_pd(constant(-1.0 / 6.0),
                                                     _mm512_mul_pd(s, constant(1.0 / 120.0))),
                                       _mm512_mul_pd(s2, constant(-1.0 / 5040.0)))));
    const __m512d cos_r = _mm512_add_pd(
        _mm512_add_pd(constant(1.0),
                      _mm512_mul_pd(s, _mm512_add_pd(constant(-0.5),
                                                     _mm512_mul_pd(s, constant(1.0 / 24.0))))),
        _mm512_mul_pd(
            _mm512_mul_pd(s2, s),
            _mm512_add_pd(constant(-1.0 / 720.0), _mm512_mul_pd(s, constant(1.0 / 40320.0)))));
    const __m512d y = _mm512_add_pd(_mm512_mul_pd(sin_j, cos_r), _mm512_mul_pd(cos_j, sin_r));
    const __mmask8 negative = _mm512_cmp_pd_mask(y, _mm512_setzero_pd(), _CMP_LT_OQ);
    // |y| by its negation, as the scalar kernel: zero stays zero and is no clear rounding.
    const __m512d magnitude = _mm512_mask_sub_pd(y, negative, _mm512_setzero_pd(), y);
    const __mmask8 done = rounding_clear(regular, magnitude);
    // The result's sign: the argument's times the sine's.
    const __m256i sign = _mm256_mask_xor_epi32(
        _mm256_and_si256(bits, _mm256_set1_epi32(static_cast<int>(0x80000000u))), negative,
        _mm256_and_si256(bits, _mm256_set1_epi32(static_cast<int>(0x80000000u))),
        _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    const __m256i rounded = _mm256_castps_si256(_mm512_cvtpd_ps(magnitude));
    __m256 out = _mm256_mask_blend_ps(done, v, _mm256_castsi256_ps(_mm256_or_si256(rounded, sign)));
    const auto rest = static_cast<unsigned>(static_cast<__mmask8>(~(done | tiny)));
    if (__builtin_expect(rest != 0, 0)) {
        alignas(32) float lanes[8];
        alignas(32) float in[8];
        _mm256_store_ps(lanes, out);
        _mm256_store_ps(in, v);
        for (unsigned q = 0; q < 8; ++q) {
            if ((rest >> q) & 1u) lanes[q] = math::sin(in[q]);
        }
        out = _mm256_load_ps(lanes);
    }
    return out;
}

// x[i] = math::tanh(drive * x[i]) * makeup, eight values at a time.
inline void saturate(float* x, std::size_t count, float drive, float makeup) {
    const __m256 d = _mm256_set1_ps(drive);
    const __m256 m = _mm256_set1_ps(makeup);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(x + i, _mm256_mul_ps(tanh8(_mm256_mul_ps(d, _mm256_loadu_ps(x + i))), m));
    }
    for (; i < count; ++i) x[i] = math::tanh(drive * x[i]) * makeup;
}

// x[i] = math::sin(w * x[i]) * amp[i] * gain, eight values at a time.
inline void sine(float* x, const float* amp, std::size_t count, float w, float gain) {
    const __m256 wv = _mm256_set1_ps(w);
    const __m256 g = _mm256_set1_ps(gain);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 s = sin8(_mm256_mul_ps(wv, _mm256_loadu_ps(x + i)));
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_mul_ps(s, _mm256_loadu_ps(amp + i)), g));
    }
    for (; i < count; ++i) x[i] = math::sin(w * x[i]) * amp[i] * gain;
}

// Columns j of eight rows of eight floats: out[j][q] = row[q][j].
inline void transpose8(const __m256 (&row)[8], __m256 (&out)[8]) {
    __m256 t[8];
    __m256 u[8];
    for (int p = 0; p < 4; ++p) {
        t[2 * p] = _mm256_unpacklo_ps(row[2 * p], row[2 * p + 1]);
        t[2 * p + 1] = _mm256_unpackhi_ps(row[2 * p], row[2 * p + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        u[4 * h] = _mm256_shuffle_ps(t[4 * h], t[4 * h + 2], 0x44);
        u[4 * h + 1] = _mm256_shuffle_ps(t[4 * h], t[4 * h + 2], 0xee);
        u[4 * h + 2] = _mm256_shuffle_ps(t[4 * h + 1], t[4 * h + 3], 0x44);
        u[4 * h + 3] = _mm256_shuffle_ps(t[4 * h + 1], t[4 * h + 3], 0xee);
    }
    for (int j = 0; j < 4; ++j) {
        out[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
        out[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
}

// The loudness sums of G groups of eight blocks from x on (of `count` blocks, at most 8 G:
// lanes beyond them read the first block again and are not stored), one block per f64 lane
// and the groups side by side so that their additions overlap: eight values of every block
// per step, read in rows and turned into columns, each added in order.
template <int G>
inline void square_sums_groups(const float* x, std::size_t block_size, std::size_t count,
                               double* sums) {
    const float* rows[8 * G];
    for (std::size_t q = 0; q < 8 * G; ++q) rows[q] = x + (q < count ? q : 0) * block_size;
    __m512d acc[G];
    for (int g = 0; g < G; ++g) acc[g] = _mm512_setzero_pd();
    std::size_t i = 0;
    for (; i + 8 <= block_size; i += 8) {
        for (int g = 0; g < G; ++g) {
            __m256 row[8];
            __m256 col[8];
            for (std::size_t q = 0; q < 8; ++q) row[q] = _mm256_loadu_ps(rows[8 * g + q] + i);
            transpose8(row, col);
            for (int j = 0; j < 8; ++j) {
                const __m512d v = _mm512_cvtps_pd(col[j]);
                acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(v, v));
            }
        }
    }
    for (; i < block_size; ++i) {
        for (int g = 0; g < G; ++g) {
            alignas(32) float column[8];
            for (std::size_t q = 0; q < 8; ++q) column[q] = rows[8 * g + q][i];
            const __m512d v = _mm512_cvtps_pd(_mm256_load_ps(column));
            acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(v, v));
        }
    }
    alignas(64) double out[8 * G];
    for (int g = 0; g < G; ++g) _mm512_store_pd(out + 8 * g, acc[g]);
    for (std::size_t q = 0; q < count; ++q) sums[q] = out[q];
}

// sums[b] = the sum over block b of x widened to f64 and squared, added in order, for all but
// the last few blocks (at most four: too few to gain from the eight-lane steps); returns the
// number of blocks done.
inline std::size_t square_sums_most(const float* x, std::size_t block_size, std::size_t blocks,
                                    double* sums) {
    std::size_t b = 0;
    for (; b + 16 <= blocks; b += 16) {
        square_sums_groups<2>(x + b * block_size, block_size, 16, sums + b);
    }
    const std::size_t left = blocks - b;
    if (left > 8) square_sums_groups<2>(x + b * block_size, block_size, left, sums + b);
    if (left > 4 && left <= 8)
        square_sums_groups<1>(x + b * block_size, block_size, left, sums + b);
    return left > 4 ? blocks : b;
}

// The filter bank's lanes (2 b + c: channel c of buffer b) of one frame.
struct BankState {
    __m256 s1;
    __m256 s2;
    __m256 s3;
};

// One frame through the bank's steps. With `flush`, each state is flushed as it is computed,
// as the scalar loop does; without, the states are left as computed.
template <bool flush>
inline __m256 bank_step(BankState& s, __m256 x, __m256 g_low, __m256 g_high, __mmask8 low,
                        __mmask8 high) {
    const auto flushed = [](__m256 v) {
        if constexpr (flush) {
            return _mm256_mask_mov_ps(v, _mm256_fpclass_ps_mask(v, 0x20), _mm256_setzero_ps());
        } else {
            return v;
        }
    };
    s.s1 = flushed(_mm256_add_ps(s.s1, _mm256_mul_ps(_mm256_sub_ps(x, s.s1), g_low)));
    const __m256 h = _mm256_sub_ps(x, s.s1);
    s.s2 = flushed(_mm256_add_ps(s.s2, _mm256_mul_ps(_mm256_sub_ps(h, s.s2), g_low)));
    const __m256 y = _mm256_mask_blend_ps(low, x, _mm256_sub_ps(h, s.s2));
    s.s3 = flushed(_mm256_add_ps(s.s3, _mm256_mul_ps(_mm256_sub_ps(y, s.s3), g_high)));
    return _mm256_mask_blend_ps(high, y, s.s3);
}

// Subnormal lanes of the three states (the only values the flush changes).
inline __mmask8 bank_subnormal(const BankState& s) {
    return static_cast<__mmask8>(_mm256_fpclass_ps_mask(s.s1, 0x20) |
                                 _mm256_fpclass_ps_mask(s.s2, 0x20) |
                                 _mm256_fpclass_ps_mask(s.s3, 0x20));
}

// The stem filter bank, the scalar loop's steps in eight lanes. Two frames at a time are read
// and written with a 16-byte access per buffer and computed without the flushes; where a
// state turned subnormal (rarely), both frames are computed again from the states before
// them, flushing as they go. Where no state is subnormal the flushes change nothing, so both
// ways give the scalar loop's values.
inline void filter_bank(StemFilterBank& f, std::size_t begin, std::size_t end) {
    const __m256 g_low = _mm256_loadu_ps(f.g_low.data());
    const __m256 g_high = _mm256_loadu_ps(f.g_high.data());
    const __m256i zero = _mm256_setzero_si256();
    const __mmask8 low = _mm256_cmpneq_epi32_mask(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.low.data())), zero);
    const __mmask8 high = _mm256_cmpneq_epi32_mask(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.high.data())), zero);
    BankState s{_mm256_loadu_ps(f.s1.data()), _mm256_loadu_ps(f.s2.data()),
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
        const BankState before = s;
        __m256 y0 = bank_step<false>(s, x0, g_low, g_high, low, high);
        const __mmask8 first = bank_subnormal(s);
        __m256 y1 = bank_step<false>(s, x1, g_low, g_high, low, high);
        if (__builtin_expect((first | bank_subnormal(s)) != 0, 0)) {
            s = before;
            y0 = bank_step<true>(s, x0, g_low, g_high, low, high);
            y1 = bank_step<true>(s, x1, g_low, g_high, low, high);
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
        _mm256_store_ps(x, bank_step<true>(s, _mm256_load_ps(x), g_low, g_high, low, high));
        for (std::size_t q = 0; q < 8; ++q) p[q / 2][q % 2] = x[q];
    }
    _mm256_storeu_ps(f.s1.data(), s.s1);
    _mm256_storeu_ps(f.s2.data(), s.s2);
    _mm256_storeu_ps(f.s3.data(), s.s3);
}

}  // namespace daxen::avx512
#endif
