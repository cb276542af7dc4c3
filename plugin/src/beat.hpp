// A finished, playable loop of four stereo stems and the key it was built for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beat_request.hpp"

namespace daxen {

inline constexpr std::size_t kBeatStemCount = 4;  // Drums, Bass, Music, Voice

// Interleaved stereo f32 buffers: frame f has its left sample at 2f and its right at 2f + 1.
using BeatStems = std::array<std::vector<float>, kBeatStemCount>;

// Lives on the heap behind one owning pointer and is never copied. Created and released only
// on the worker thread; the audio thread only exchanges pointers to it.
struct Beat {
    BeatStems stems;
    BeatRequest request;  // the key exactly as posted (tempo 0 when the host had none)
    std::uint64_t frames = 0;

    Beat() = default;
    Beat(BeatStems s, BeatRequest r, std::uint64_t f)
        : stems(std::move(s)), request(r), frames(f) {}
    Beat(const Beat&) = delete;
    Beat& operator=(const Beat&) = delete;
};

// What the render loop relies on without checking: at least one frame and every stem holding
// exactly 2 * frames samples. A beat failing this is never handed over.
inline bool is_playable(const Beat& beat) {
    if (beat.frames == 0 || beat.frames > SIZE_MAX / 2) return false;
    for (const auto& stem : beat.stems) {
        if (stem.size() != 2 * beat.frames) return false;
    }
    return true;
}

}  // namespace daxen
