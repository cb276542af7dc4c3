// Kernels of the sample voices chosen at run time: eight AVX2 lanes where the processor has it
// and the wide stem kernels are in use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace daxen {

struct WideVoiceKernels {
    // Catmull-Rom values y[j] of voice frames k + j, 0 <= j < count, of slice s of `length`
    // frames read at `step`, each position k step computed on its own (the voice has exact
    // positions); stops where the slice ends and returns how many it wrote.
    std::size_t (*interpolate)(const float* s, std::uint64_t length, std::uint64_t k, double step,
                               std::size_t count, float* y);
    // Adds the values z[j] of voice frames j, from j on while a whole vector of frames is
    // before the release (the frames left n - j as f32 at least `release`) and before j1:
    // gain_left z[j] and gain_right z[j] to out[2 j] and out[2 j + 1], and those times `send`
    // to send_out likewise unless it is null. n - j < 2^31. Returns the first frame not added.
    std::uint64_t (*add_before_release)(const float* z, std::uint64_t j, std::uint64_t j1,
                                        std::uint64_t n, float release, float gain_left,
                                        float gain_right, float* out, float send, float* send_out);
};

// The AVX2 kernels when this processor runs them and the stem kernels in use are wider than
// four lanes; null otherwise (the caller's own four-lane loops then serve).
const WideVoiceKernels* wide_voice_kernels();

}  // namespace daxen
