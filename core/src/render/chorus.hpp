// The parts of the five-saw chorus voice that its one-note and its chord renderers share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/mixer.hpp"
#include "stop_check.hpp"

namespace daxen {

// Frames per chunk of the chorus loops.
inline constexpr std::size_t kChorusChunk = 256;
static_assert(kStopCheckFrames % kChorusChunk == 0, "stop checks fall on chunk starts");

// Frames at the start of the chunk [begin, begin + size) that lie before voice frame `first`.
inline std::size_t quiet_frames(std::uint64_t first, std::uint64_t begin, std::size_t size) {
    return first > begin ? static_cast<std::size_t>(std::min<std::uint64_t>(first - begin, size))
                         : 0;
}

// One band-limited saw oscillator: a naive ramp with the polyBLEP step correction.
struct Saw {
    float phase;
    float inc;
    float top;  // 1 - inc, where the correction before the wrap begins

    float next() {
        phase = phase + inc;
        return shaped();
    }

    // next() for a saw whose phase is not negative and whose top is below 1. Then phase + inc
    // is at least inc, so a phase at most `top` neither wraps nor needs either correction, and
    // one comparison finds the frames that do; the phase stays not negative.
    float next_checked() {
        phase = phase + inc;
        if (__builtin_expect(phase > top, 0)) return shaped();
        return 2.0f * phase - 1.0f;
    }

    // The wrap and the correction of the phase just advanced, and the saw's value.
    float shaped() {
        if (phase >= 1.0f) phase = phase - 1.0f;
        float s = 2.0f * phase - 1.0f;
        if (phase < inc) {
            const float u = phase / inc;
            s = s - (2.0f * u - u * u - 1.0f);
        } else if (phase > top) {
            const float u = (phase - 1.0f) / inc;
            s = s - (u * u + 2.0f * u + 1.0f);
        }
        return s;
    }
};

// Whether next_checked() equals next() for every saw, from the current phases on.
inline bool checked_saws(const std::array<Saw, 5>& saws) {
    return std::all_of(saws.begin(), saws.end(),
                       [](const Saw& s) { return s.phase >= 0.0f && s.top < 1.0f; });
}

// A chorus note set up for rendering: its oscillators, settings and the frames it computes.
struct ChorusNote {
    std::array<Saw, 5> saws;
    float gain;
    float width;
    float send;
    std::uint64_t n;      // the note's length in frames, before the cut at the loop end
    std::uint64_t count;  // frames to compute, up to the window's end
    std::uint64_t first;  // frames before the window, computed but not written
    float* out;           // stem values from the note's first frame on
    float* send_out;      // send values likewise
    std::shared_ptr<const std::vector<float>> sweep;  // the filter coefficient of every frame
};

// Checks a chorus note and sets it up; false when it writes no frame of the window.
bool set_up_chorus(Mixer& m, std::size_t stem, std::uint64_t at, const SynthNoteVoice& v,
                   FrameWindow window, ChorusNote& c);

// The amplitudes of a note's frames [begin + from, begin + size): the rise over the first 4 ms
// and the fall over the last 30 ms, each a ramp min(q, 1), times the note's gain.
void chorus_amplitudes(const ChorusNote& c, float rate, std::uint64_t begin, std::size_t from,
                       std::size_t size, float* amp);

// Renders the whole note by itself.
void render_chorus(Mixer& m, const ChorusNote& c);

}  // namespace daxen
