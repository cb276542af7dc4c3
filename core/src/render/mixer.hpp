// The Mixer a build renders into, and the voice that plays bank recordings into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "bank.hpp"
#include "build_progress.hpp"
#include "pool/thread_pool.hpp"
#include "render/buffer_store.hpp"
#include "score/score.hpp"
#include "stop_check.hpp"

namespace daxen {

// The buffers of one build's render, owned by that build. In its parallel steps every task
// writes only its own window of frames, channel or block of values.
struct Mixer {
    Stems stems;              // interleaved stereo, 2 * frames values each
    std::vector<float> send;  // reverb input, interleaved stereo
    const Bank* bank;
    std::uint64_t frames;
    float sample_rate;
    // The build's stop check, asked between the voices and chunks of the render from every
    // thread of the build; never changes the beat.
    StopCheck stop;
    // Where the render reports how far it has come, or null; never changes the beat.
    BuildProgress* progress = nullptr;
    // Where the buffers came from and where the send buffer goes when the render is done with
    // it, or null.
    BufferStore* store = nullptr;

    // The buffers are allocated, or taken from `store` when it holds some, and zeroed one per
    // task of `parallel`, asking `stop` as they fill.
    Mixer(const Bank& bank, std::uint64_t frames, float sample_rate, const Parallel& parallel = {},
          StopCheck stop = {}, BufferStore* store = nullptr);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    Mixer(Mixer&&) = default;
    Mixer& operator=(Mixer&&) = default;
};

// Frees the send buffer, or gives it to the Mixer's store, once nothing reads it any more.
void release_send(Mixer& m);

// The output frames [begin, end) a render call may write. A voice that starts before `begin`
// is computed from its start, but writes nothing before `begin`; so a loop cut into windows,
// each rendered with every voice in order, gives exactly the loop rendered whole.
struct FrameWindow {
    std::uint64_t begin = 0;
    std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
};

// Output frames a sample voice lasts before the cut at the loop end: the slice at its playback
// step, or max_seconds, whichever is shorter.
std::uint64_t sample_voice_frames(const SampleVoice& v, float bank_rate, float sample_rate);

// Renders bank samples [start, start + length) at output frame `at` with pitch shift, length
// limit, gain, pan, send and a two-pole low-pass (cutoff >= 15000 Hz is unfiltered).
void play_sample(Mixer& m, std::size_t stem, std::uint64_t start, std::uint64_t length,
                 std::uint64_t at, float semitones, float max_seconds, float gain, float pan,
                 float send, float cutoff, FrameWindow window = {});

inline void play_sample(Mixer& m, std::size_t stem, std::uint64_t at, const SampleVoice& v,
                        FrameWindow window = {}) {
    play_sample(m, stem, v.start, v.length, at, v.semitones, v.max_seconds, v.gain, v.pan, v.send,
                v.cutoff, window);
}

// One sample voice of a run: its stem, its first output frame and its settings.
struct SampleCall {
    std::size_t stem;
    std::uint64_t at;
    const SampleVoice* voice;
};

// Plays the voices one after another, as play_sample would, with the same result: every
// sample adds its voices in the run's order. The run is rendered a span of output frames at a
// time, the filtered voices sounding in a span side by side in vector lanes.
void play_samples(Mixer& m, std::span<const SampleCall> calls, FrameWindow window = {});
// The same with a buffer of the caller's for the spans' values, reused from call to call.
void play_samples(Mixer& m, std::span<const SampleCall> calls, FrameWindow window,
                  std::vector<float>& scratch);

}  // namespace daxen
