// Delay lengths of the send reverb for one channel at a given sample rate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace daxen {

inline constexpr std::size_t kReverbCombCount = 8;

struct ReverbLayout {
    std::array<std::uint64_t, kReverbCombCount> combs;  // frames, in processing order
    std::uint64_t allpass1;
    std::uint64_t allpass2;
    std::uint64_t pre_delay;
};

// Channel 0 is left, 1 is right; the right combs are 0.9 ms longer. Lengths are truncated to
// whole frames and may be 0 at very low sample rates.
ReverbLayout reverb_layout(float sample_rate, std::size_t channel);

}  // namespace daxen
