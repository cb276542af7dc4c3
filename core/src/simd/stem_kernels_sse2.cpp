// The stem kernels in four lanes: SSE2 on x86-64, the processor's own vectors elsewhere.
#define DAXEN_SIMD_NAMESPACE four_lanes
#include "simd/stem_kernels_impl.hpp"

namespace daxen {

extern const StemKernels kFourLaneKernels;
const StemKernels kFourLaneKernels = four_lanes::kernels<4>();

}  // namespace daxen
