// The instance set-up the render-loop benchmarks share: block-sized outputs and a started plug-in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beat_plugin.hpp"

namespace daxen::bench {

inline constexpr std::uint32_t kBlock = 512;

// The main output and the four stem outputs, one stereo block each, every one connected.
struct Outputs {
    std::array<std::vector<float>, 10> channels;
    std::array<float*, 10> pointers{};
    std::array<AudioBus, 4> stems{};

    Outputs() {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            channels[c].assign(kBlock, 0.0f);
            pointers[c] = channels[c].data();
        }
        for (std::size_t k = 0; k < 4; ++k) stems[k] = AudioBus{&pointers[2 + 2 * k], 2};
    }
    AudioBus mix() { return AudioBus{&pointers[0], 2}; }
};

// Activates at `rate` and resets, as a host does before the first block.
inline void start(BeatPlugin& plugin, double rate) {
    plugin.activate(rate);
    plugin.reset();
}

}  // namespace daxen::bench
