// The stem kernels in sixteen AVX-512 lanes (the filter bank in eight, tanh and sine in eight
// f64 lanes, with mask registers); this file alone is compiled for AVX-512.
#if defined(__x86_64__) && defined(__AVX512F__)
#define DAXEN_SIMD_NAMESPACE sixteen_lanes
// g++ 12 takes the undefined operand that many AVX-512 intrinsics pass to their masked
// built-ins for an uninitialised read (a possible one when optimising, a certain one at -Og).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "simd/avx512_kernels.hpp"
#include "simd/stem_kernels_impl.hpp"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace daxen {

namespace {

// Groups of eight blocks through the transposing loop; the last few blocks in the generic lanes.
void square_sums(const float* x, std::size_t block_size, std::size_t blocks, double* sums) {
    const std::size_t done = avx512::square_sums_most(x, block_size, blocks, sums);
    sixteen_lanes::square_sums<16>(x + done * block_size, block_size, blocks - done, sums + done);
}

constexpr StemKernels sixteen_lane_kernels() {
    StemKernels k = sixteen_lanes::kernels<16>();
    k.saturate = &avx512::saturate;
    k.sine = &avx512::sine;
    k.filter_bank = &avx512::filter_bank;
    k.square_sums = &square_sums;
    return k;
}

}  // namespace

extern const StemKernels kSixteenLaneKernels;
const StemKernels kSixteenLaneKernels = sixteen_lane_kernels();

}  // namespace daxen
#endif
