// The stem kernels in eight AVX2 lanes; this file alone is compiled for AVX2.
#if defined(__x86_64__) && defined(__AVX2__)
#define DAXEN_SIMD_NAMESPACE eight_lanes
#include "simd/stem_kernels_impl.hpp"

namespace daxen {

extern const StemKernels kEightLaneKernels;
const StemKernels kEightLaneKernels = eight_lanes::kernels<8>();

}  // namespace daxen
#endif
