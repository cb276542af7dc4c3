// The plug-in instance independent of any host format: lifecycle and the render loop.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "beat.hpp"
#include "beat_params.hpp"
#include "beat_request.hpp"
#include "beat_slot.hpp"
#include "beat_worker.hpp"
#include "process_context.hpp"

namespace daxen {

// The host layer gives each call exclusive use of the object: process on the audio thread,
// everything else on host threads, never two at once. `params` may be changed from any thread
// at any time; `slot` is shared with the worker.
class BeatPlugin {
  public:
    // `build` turns a key into a beat on the worker thread; the host layer passes the engine
    // build (engine_build.hpp), tests a stand-in. An empty function builds nothing.
    explicit BeatPlugin(BuildFunction build);
    ~BeatPlugin();
    BeatPlugin(const BeatPlugin&) = delete;
    BeatPlugin& operator=(const BeatPlugin&) = delete;

    // Learns the sample rate and forces a new request; leaves playback alone. Always true.
    bool initialize(double sample_rate);
    // Rewinds playback: position, held notes and fade back to 0.
    void reset();
    // What activation runs: every gain smoother jumps to its value, then initialize.
    bool activate(double sample_rate);

    // One audio block of `frames` samples. `mix` has two channels; `stems` holds up to four
    // buses in stem order, missing or narrower ones are skipped. Never waits, allocates or
    // frees.
    ProcessStatus process(AudioBus mix, std::span<const AudioBus> stems, std::uint32_t frames,
                          const ProcessContext& context);

    // Posts to this instance's share of the shared worker.
    BeatPoster poster() noexcept { return worker_.poster(); }

    const std::shared_ptr<BeatParams>& parameters() const { return params; }
    const std::shared_ptr<BeatSlot>& hand_over_slot() const { return slot; }
    // Read-only views of the render loop state.
    const Beat* playing() const { return current.get(); }
    const BeatRequest& last_requested() const { return requested; }
    std::uint64_t play_position() const { return position; }
    std::uint32_t notes_held() const { return held_notes; }
    float fade_level() const { return fade; }
    float rate() const { return sample_rate; }

  private:
    void take_over();
    void count_notes(std::span<const NoteEvent> notes);
    void render(AudioBus mix, std::span<const AudioBus> stems, std::uint32_t frames, bool gate);

    // Render loop state. params and slot are shared; the rest belongs to whichever thread
    // holds the object (the audio thread during process).
    std::shared_ptr<BeatParams> params;
    std::shared_ptr<BeatSlot> slot;
    std::unique_ptr<Beat> current;
    BeatRequest requested;
    std::uint64_t throttle = 0;  // samples to process before another post
    std::uint64_t position = 0;  // play position in frames within current
    float sample_rate = 44100.0f;
    std::uint32_t held_notes = 0;
    float fade = 0.0f;  // 0..1

    WorkerClient worker_;
};

}  // namespace daxen
