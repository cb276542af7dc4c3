// After the voices: the reverb return and the stem chain, shared out over a build's threads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pool/thread_pool.hpp"
#include "render/mixer.hpp"

namespace daxen {

// Exactly add_reverb_return followed by process_stems, for any number of threads: the
// recursive filters and the reverb run one channel per task, every other step in blocks of
// values that each see the same operations in the same order as in the whole-buffer passes.
// Releases the send buffer.
void finish_stems(Mixer& m, std::string_view style_id, float stereo_width,
                  std::span<const std::uint64_t> kick_frames, const Parallel& parallel);

}  // namespace daxen
