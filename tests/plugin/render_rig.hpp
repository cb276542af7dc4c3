// A plug-in driven block by block the way a host layer drives it, with a recording poster.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "plugin_fixture.hpp"

namespace daxen::test {

struct Rig {
    BeatPlugin plugin{BuildFunction{}};
    RecordingPoster poster;
    Block block{16384};
    Transport transport;  // stopped, no position, no tempo, 44100 Hz

    BeatParams& params() { return *plugin.parameters(); }
    const std::vector<BeatRequest>& posted() const { return poster.posted(); }

    ProcessStatus run(std::uint32_t frames, std::initializer_list<NoteEvent> notes = {}) {
        if (frames > block.capacity()) throw std::length_error("block larger than the rig");
        block.fill_sentinel();
        const std::vector<NoteEvent> events(notes);
        const ProcessContext context{transport, events, poster.poster()};
        return plugin.process(block.mix(), block.stems(), frames, context);
    }

    // A synthetic beat for the key the plug-in last posted, waiting in the slot.
    Beat* offer(std::uint64_t frames) {
        auto beat = synthetic_beat(plugin.last_requested(), frames);
        Beat* raw = beat.get();
        place(plugin, std::move(beat));
        return raw;
    }

    // Posts, then takes over a beat of `frames` frames, in zero-length blocks.
    Beat* start_playing(std::uint64_t frames) {
        run(0);
        Beat* beat = offer(frames);
        run(0);
        return beat;
    }
};

// What one frame of the synthetic beat sums to on the mix at gains 1 and fade `a`.
inline float synthetic_mix(std::uint64_t frame, float a) {
    float sum = 0.0f;
    for (const float scale : kStemScale) sum = sum + (static_cast<float>(frame + 1) * scale) * a;
    return sum;
}

}  // namespace daxen::test
