// The sample voices' interpolation in eight AVX2 lanes; this file alone is compiled for AVX2.
#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/catmull_rom.hpp"
#include "simd/voice_kernels.hpp"

namespace daxen {

namespace {

typedef float Eight __attribute__((vector_size(32)));

Eight eight_of(float x) {
    return Eight{x, x, x, x, x, x, x, x};
}

std::uint32_t lane(__m128i v, int i) {
    switch (i) {
        case 0:
            return static_cast<std::uint32_t>(_mm_extract_epi32(v, 0));
        case 1:
            return static_cast<std::uint32_t>(_mm_extract_epi32(v, 1));
        case 2:
            return static_cast<std::uint32_t>(_mm_extract_epi32(v, 2));
        default:
            return static_cast<std::uint32_t>(_mm_extract_epi32(v, 3));
    }
}

// The four taps of frames q and q + 4 side by side.
__m256 taps(const float* s, std::uint32_t iq, std::uint32_t iq4) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + iq - 1)),
                                _mm_loadu_ps(s + iq4 - 1), 1);
}

// Each lane computes frame k + j + lane as the scalar path does: position (k + j + lane) step,
// index trunc, fraction as f32, the four taps and the curve in the scalar expression's order.
std::size_t interpolate_eight_lanes(const float* s, std::uint64_t length, std::uint64_t k,
                                    double step, std::size_t count, float* y) {
    const auto tail = [&](std::size_t j) {
        const double p = position_at(k + j, step);
        const std::uint64_t i = whole_frames(p);
        if (i + 1 >= length) return false;
        y[j] = catmull_rom(s, length, p, i);
        return true;
    };
    CurveConstants<Eight> constants = {eight_of(0.5f), eight_of(2.0f), eight_of(5.0f),
                                       eight_of(4.0f), eight_of(3.0f)};
    // Kept in registers rather than rebuilt at every use.
    asm(""
        : "+x"(constants.half), "+x"(constants.two), "+x"(constants.five), "+x"(constants.four),
          "+x"(constants.three));
    const __m256d steps = _mm256_set1_pd(step);
    __m256d eight = _mm256_set1_pd(8.0);
    const __m256d one = _mm256_set1_pd(1.0);
    asm("" : "+x"(eight));
    // Frame numbers k + j + 0..3 and k + j + 4..7: small integers, exact.
    __m256d ka =
        _mm256_set_pd(position_of(k + 3), position_of(k + 2), position_of(k + 1), position_of(k));
    __m256d kb = _mm256_set_pd(position_of(k + 7), position_of(k + 6), position_of(k + 5),
                               position_of(k + 4));
    std::size_t j = 0;
    while (j + 8 <= count) {
        const __m256d pa = _mm256_mul_pd(ka, steps);
        const __m256d pb = _mm256_mul_pd(kb, steps);
        const __m128i ia = _mm256_cvttpd_epi32(pa);
        const __m128i ib = _mm256_cvttpd_epi32(pb);
        const std::uint32_t i0 = lane(ia, 0);
        const std::uint32_t i7 = lane(ib, 3);
        // Positions only grow, so the first and last frame cover all eight; a position out of
        // the 32-bit range converts to 2^31, which fails the second test. Frames near the
        // slice's ends go one by one.
        if (i0 < 1 || std::uint64_t{i7} + 2 > length - 1) {
            if (!tail(j)) return j;
            ++j;
            ka = _mm256_add_pd(ka, one);
            kb = _mm256_add_pd(kb, one);
            continue;
        }
        const __m128 ta = _mm256_cvtpd_ps(_mm256_sub_pd(pa, _mm256_cvtepi32_pd(ia)));
        const __m128 tb = _mm256_cvtpd_ps(_mm256_sub_pd(pb, _mm256_cvtepi32_pd(ib)));
        const __m256 tv = _mm256_insertf128_ps(_mm256_castps128_ps256(ta), tb, 1);
        const __m256 r0 = taps(s, i0, lane(ib, 0));
        const __m256 r1 = taps(s, lane(ia, 1), lane(ib, 1));
        const __m256 r2 = taps(s, lane(ia, 2), lane(ib, 2));
        const __m256 r3 = taps(s, lane(ia, 3), i7);
        // Within each half: rows of taps become the taps' columns.
        const __m256 u0 = _mm256_unpacklo_ps(r0, r1);
        const __m256 u1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 u2 = _mm256_unpackhi_ps(r0, r1);
        const __m256 u3 = _mm256_unpackhi_ps(r2, r3);
        const Eight p0 = _mm256_shuffle_ps(u0, u1, 0x44);
        const Eight p1 = _mm256_shuffle_ps(u0, u1, 0xee);
        const Eight p2 = _mm256_shuffle_ps(u2, u3, 0x44);
        const Eight p3 = _mm256_shuffle_ps(u2, u3, 0xee);
        const Eight t = tv;
        const Eight v = catmull_rom_curve(p0, p1, p2, p3, t, constants);
        std::memcpy(y + j, &v, sizeof v);
        ka = _mm256_add_pd(ka, eight);
        kb = _mm256_add_pd(kb, eight);
        j += 8;
    }
    for (; j < count; ++j) {
        if (!tail(j)) return j;
    }
    return count;
}

// Frames j..j+7: left = gain_left x and right = gain_right x (the envelope is 1, and g 1 = g
// exactly), interleaved and added to the stem, then times `send` added to the send buffer.
template <bool kSends>
std::uint64_t add_before_release(const float* z, std::uint64_t j, std::uint64_t j1, std::uint64_t n,
                                 float release, float gain_left, float gain_right, float* out,
                                 float send, float* send_out) {
    const Eight gl = eight_of(gain_left);
    const Eight gr = eight_of(gain_right);
    const Eight sv = eight_of(send);
    for (; j + 8 <= j1; j += 8) {
        // The last frame's count is the smallest of the eight.
        if (static_cast<float>(static_cast<std::int32_t>(n - j) - 7) < release) break;
        Eight x;
        std::memcpy(&x, z + j, sizeof x);
        const __m256 left = gl * x;
        const __m256 right = gr * x;
        const __m256 lo = _mm256_unpacklo_ps(left, right);  // frames 0, 1 | 4, 5
        const __m256 hi = _mm256_unpackhi_ps(left, right);  // frames 2, 3 | 6, 7
        const Eight first = _mm256_permute2f128_ps(lo, hi, 0x20);
        const Eight second = _mm256_permute2f128_ps(lo, hi, 0x31);
        float* o = out + 2 * j;
        Eight a;
        Eight b;
        std::memcpy(&a, o, sizeof a);
        std::memcpy(&b, o + 8, sizeof b);
        a = a + first;
        b = b + second;
        std::memcpy(o, &a, sizeof a);
        std::memcpy(o + 8, &b, sizeof b);
        if constexpr (kSends) {
            float* so = send_out + 2 * j;
            std::memcpy(&a, so, sizeof a);
            std::memcpy(&b, so + 8, sizeof b);
            a = a + first * sv;
            b = b + second * sv;
            std::memcpy(so, &a, sizeof a);
            std::memcpy(so + 8, &b, sizeof b);
        }
    }
    return j;
}

std::uint64_t add_eight_lanes(const float* z, std::uint64_t j, std::uint64_t j1, std::uint64_t n,
                              float release, float gain_left, float gain_right, float* out,
                              float send, float* send_out) {
    return send_out != nullptr ? add_before_release<true>(z, j, j1, n, release, gain_left,
                                                          gain_right, out, send, send_out)
                               : add_before_release<false>(z, j, j1, n, release, gain_left,
                                                           gain_right, out, send, send_out);
}

}  // namespace

extern const WideVoiceKernels kEightLaneVoiceKernels;
const WideVoiceKernels kEightLaneVoiceKernels = {interpolate_eight_lanes, add_eight_lanes};

}  // namespace daxen
#endif
