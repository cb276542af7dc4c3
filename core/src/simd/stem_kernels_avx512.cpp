// The stem kernels in sixteen AVX-512 lanes (the filter bank in eight); this file alone is
// compiled for AVX-512.
#if defined(__x86_64__) && defined(__AVX512F__)
#define DAXEN_SIMD_NAMESPACE sixteen_lanes
#include "simd/stem_kernels_impl.hpp"

namespace daxen {

extern const StemKernels kSixteenLaneKernels;
const StemKernels kSixteenLaneKernels = sixteen_lanes::kernels<16>();

}  // namespace daxen
#endif
