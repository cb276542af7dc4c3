// What a plug-in window reads of the render loop: levels, the play position and which beat
// plays, written by the audio thread once per block through atomics, never a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "beat.hpp"
#include "beat_request.hpp"

namespace daxen {

struct ViewFeed {
    // The highest stem level (after its gain and the fade) since the window last took it.
    std::array<std::atomic<float>, kBeatStemCount> peaks{};
    std::atomic<std::uint64_t> position{0};  // frame within the playing loop
    std::atomic<std::uint64_t> frames{0};    // length of the playing loop, 0 when none
    std::atomic<bool> sounding{false};       // the gate was open in the last block
    std::atomic<bool> building{false};       // the beat asked for is not the one playing
    // The playing beat's key, as its four fields.
    std::atomic<std::uint64_t> sound{0};
    std::atomic<std::int32_t> beat{0};
    std::atomic<float> tempo{0.0f};
    std::atomic<float> rate{0.0f};

    // Audio thread.
    void raise_peak(std::size_t stem, float level) {
        if (level > peaks[stem].load(std::memory_order_relaxed)) {
            peaks[stem].store(level, std::memory_order_relaxed);
        }
    }
    // Window thread: the peak since the last call; a block's peak may land on either side.
    float take_peak(std::size_t stem) { return peaks[stem].exchange(0.0f); }
    BeatRequest playing() const {
        return BeatRequest{
            sound.load(std::memory_order_relaxed), beat.load(std::memory_order_relaxed),
            tempo.load(std::memory_order_relaxed), rate.load(std::memory_order_relaxed)};
    }
};

}  // namespace daxen
