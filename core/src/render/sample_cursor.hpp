// Sample voices rendered a stretch of frames at a time, for voices that sound between others:
// one at a time, or filtered voices side by side in vector lanes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/lanes.hpp"
#include "render/mixer.hpp"

namespace daxen {

// Everything a slice voice needs, set up once before the per-frame loop.
struct SliceVoice {
    const float* source;
    std::uint64_t length;
    float* out;           // stem values from the first output frame on
    float* send_out;      // send values from the first output frame on
    std::uint64_t count;  // frames to render at most
    double step;
    float release;    // frames over which the end of the voice falls to 1 / release
    std::uint64_t n;  // output length before the cut at the loop end
    float gain_left;
    float gain_right;
    float send;
    float coeff;  // one-pole low-pass coefficient c = 1 - a
};

// A sample voice set up for rendering: what its renderers need, and how.
struct SliceSetup {
    SliceVoice voice;
    std::uint64_t first;  // voice frames before the window, computed but not written
    bool filtered;
    bool sends;
    bool exact;  // for play_samples: positions from position_at() rather than the chain
};

// A sample voice set up for rendering, and how far it has been rendered: its read position,
// filter and envelope carry from one call of advance() to the next, so rendering its frames in
// pieces adds exactly what rendering them at once adds.
struct SampleCursor {
    SliceSetup s{};
    double p = 0.0;   // read position in the slice
    float l1 = 0.0f;  // the two low-passes
    float l2 = 0.0f;
    std::uint64_t r = 0;     // frames left before the voice's end
    std::uint64_t done = 0;  // voice frames rendered
    bool ended = false;      // the slice ran out before `count`
};

// Checks the voice of `call` and sets `out` up at its first frame; false when it writes no
// frame of the window.
bool start_sample(Mixer& m, const SampleCall& call, FrameWindow window, SampleCursor& out);

// Renders the voice's frames up to voice frame `upto` (at most its count), as play_sample
// renders them.
void advance(SampleCursor& c, std::uint64_t upto);

// Filtered voices a lane group holds at most, and frames it computes per step at most.
inline constexpr std::size_t kSampleLanes = 4;
inline constexpr std::size_t kSampleChunk = 256;

// Filtered sample voices that start at the same frame, their low-passes run side by side in
// the lanes of one vector; the voices' frames are computed a chunk at a time and then added
// one voice after another.
struct SampleLanes {
    std::array<SampleCursor*, kSampleLanes> voices{};  // set up by start_sample; not advanced
    std::size_t size = 0;
    std::array<double, kSampleLanes> p{};  // read positions
    Lanes c{};                             // low-pass coefficients
    Lanes l1{};
    Lanes l2{};
    std::array<std::uint64_t, kSampleLanes> frames{};  // frames each voice computes
    std::uint64_t longest = 0;                         // the most frames of any voice
    alignas(16) float z[kSampleLanes][kSampleChunk];   // the filtered values of the last step
};

// Sets `g` up for one to four filtered voices.
void start_lanes(SampleLanes& g, std::span<SampleCursor* const> voices);

// Computes voice frames [done, done + size) of every voice into g.z; size is at most
// kSampleChunk, and the steps follow each other from frame 0.
void compute_lanes(SampleLanes& g, std::uint64_t done, std::size_t size);

// Adds the frames of the last step of voice k that it writes, as play_sample adds them.
void add_lane(const SampleLanes& g, std::size_t k, std::uint64_t done, std::size_t size);

}  // namespace daxen
