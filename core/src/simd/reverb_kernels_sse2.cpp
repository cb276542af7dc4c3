// The reverb kernels in four lanes: SSE2 on x86-64, the processor's own vectors elsewhere.
#define DAXEN_SIMD_NAMESPACE reverb_four_lanes
#include "simd/reverb_kernels_impl.hpp"

namespace daxen {

extern const ReverbKernels kFourLaneReverbKernels;
const ReverbKernels kFourLaneReverbKernels = reverb_four_lanes::kernels<4>();

}  // namespace daxen
