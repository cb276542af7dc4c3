// The reverb kernels in eight AVX2 lanes; this file alone of them is compiled for AVX2.
#if defined(__x86_64__) && defined(__AVX2__)
#define DAXEN_SIMD_NAMESPACE reverb_eight_lanes
#include "simd/reverb_kernels_impl.hpp"

namespace daxen {

extern const ReverbKernels kEightLaneReverbKernels;
const ReverbKernels kEightLaneReverbKernels = reverb_eight_lanes::kernels<8>();

}  // namespace daxen
#endif
