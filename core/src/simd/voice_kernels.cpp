// The choice of the sample voices' kernels, following the stem kernels' target.
#include "simd/voice_kernels.hpp"

#include "simd/stem_kernels.hpp"

namespace daxen {

#if defined(__x86_64__)
extern const WideVoiceKernels kEightLaneVoiceKernels;
#endif

const WideVoiceKernels* wide_voice_kernels() {
#if defined(__x86_64__)
    const StemKernels* in_use = &stem_kernels();
    // Every target wider than four lanes runs AVX2.
    if (in_use != stem_kernels_for(SimdTarget::scalar) &&
        in_use != stem_kernels_for(SimdTarget::sse2)) {
        return &kEightLaneVoiceKernels;
    }
#endif
    return nullptr;
}

}  // namespace daxen
