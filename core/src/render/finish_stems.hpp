// After the voices: the reverb return and the stem chain, shared out over a build's threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "pool/thread_pool.hpp"
#include "render/mixer.hpp"

namespace daxen {

// The voice windows a parallel render hands to finish_stems: window w covers the frames from
// ends[w - 1] (0 for the first) to ends[w], and render(w) adds its voices there.
struct VoiceWindows {
    std::vector<std::uint64_t> ends;  // rising; the last is the loop's end
    std::function<void(std::size_t)> render;
};

// Exactly add_reverb_return followed by process_stems, for any number of threads: the
// recursive filters and the reverb run per channel and stage, each stage in loop order a part at
// a time, every other step in blocks of values that each see the same operations in the same
// order as in the whole-buffer passes.
// With `voices`, the windows are rendered first, in the same job, and the reverb, the filters
// and the saturation follow the frames the finished windows have completed. Releases the send
// buffer.
void finish_stems(Mixer& m, std::string_view style_id, float stereo_width,
                  std::span<const std::uint64_t> kick_frames, const Parallel& parallel,
                  const VoiceWindows& voices = {});

// Whether finish_stems shares out its work: more than one thread, and a Mixer whose buffers
// all hold the loop's frames, with room for both edge fades.
bool finishes_in_parallel(const Mixer& m, const Parallel& parallel);

}  // namespace daxen
