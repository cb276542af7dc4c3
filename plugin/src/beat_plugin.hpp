// The plug-in instance independent of any host format: lifecycle and the render loop.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "beat.hpp"
#include "beat_params.hpp"
#include "beat_request.hpp"
#include "beat_slot.hpp"
#include "beat_worker.hpp"
#include "process_context.hpp"
#include "view_feed.hpp"

namespace daxen {

// Where the plug-in object's few log lines go; a host layer passes its log. Called from the
// thread that logs, never from the audio thread while rendering in real time.
struct LogSink {
    void (*write)(void* context, const char* line) noexcept = nullptr;
    void* context = nullptr;

    void operator()(const char* line) const noexcept {
        if (write != nullptr) write(context, line);
    }
};

// The longest an offline block waits for the beat it asked for.
inline constexpr std::chrono::milliseconds kOfflineWaitLimit{30000};

// The host layer gives each call exclusive use of the object: process, reset and the start of
// processing on the audio thread, activation on a host thread while not processing, never two
// at once. A few calls may come from any thread at any time: the parameters in `params`,
// set_offline and request_restart. `slot` is shared with the worker.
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
    // What activation runs: every gain smoother jumps to its value, then initialize. Drops a
    // restart still pending from an earlier activation.
    bool activate(double sample_rate);

    // After a state load into an active instance, from any thread, never waiting: the next
    // process call, before anything else, jumps the smoothers of the loaded parameters
    // (listing indices) to their values, then runs initialize at the current rate and reset.
    // So the thread that loads never writes what the audio thread plays from.
    void request_restart(std::span<const std::size_t> loaded) noexcept;

    // Offline (non-real-time) rendering, any thread: process then waits, up to the wait limit,
    // for the beat it has asked for before it plays, so that a render faster than real time
    // is complete from its first sample; and a transport that starts while nothing sounds
    // starts at full level instead of the 5 ms ramp. A wait that runs out writes one log line
    // and is not repeated for that key. In real time (the default) process never waits.
    void set_offline(bool offline) noexcept { offline_.store(offline, std::memory_order_release); }
    bool offline() const noexcept { return offline_.load(std::memory_order_acquire); }
    // Only while not processing.
    void set_offline_wait_limit(std::chrono::milliseconds limit) { wait_limit_ = limit; }
    void set_log(LogSink log) { log_ = log; }

    // One audio block of `frames` samples. `mix` has two channels; `stems` holds up to four
    // buses in stem order, missing or narrower ones are skipped. Note events take effect at
    // their sample; parameter values are read once, at the start of the block. In real time
    // it never waits, allocates or frees.
    ProcessStatus process(AudioBus mix, std::span<const AudioBus> stems, std::uint32_t frames,
                          const ProcessContext& context);

    // Posts to this instance's share of the shared worker.
    BeatPoster poster() noexcept { return worker_.poster(); }

    const std::shared_ptr<BeatParams>& parameters() const { return params; }
    // What a window reads; the audio thread writes it at the end of every block.
    ViewFeed& view_feed() { return view_feed_; }
    const std::shared_ptr<BeatSlot>& hand_over_slot() const { return slot; }
    // Read-only views of the render loop state.
    const Beat* playing() const { return current.get(); }
    const BeatRequest& last_requested() const { return requested; }
    std::uint64_t play_position() const { return position; }
    std::uint32_t notes_held() const { return held_notes; }
    float fade_level() const { return fade; }
    float rate() const { return sample_rate; }

  private:
    void restart_if_requested();
    bool awaiting_beat() const;
    void wait_and_take_over();
    void take_over();
    // The largest magnitude among each stem's samples in a block, as they went out.
    using StemPeaks = std::array<float, kBeatStemCount>;
    void publish_view(const StemPeaks& peaks, bool gate);
    void exchange_locked();
    void count_note(const NoteEvent& note, bool locked);
    StemPeaks render(AudioBus mix, std::span<const AudioBus> stems, std::uint32_t frames,
                     bool playing, bool locked, const NoteEvents& notes);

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
    float fade = 0.0f;          // 0..1
    bool was_playing_ = false;  // the transport played in the block before (since reset)

    // Offline waiting, owned like the render loop state: posts the worker accepted, and the
    // key whose wait ran out or whose build came to nothing (not waited for again).
    std::uint64_t posts_accepted_ = 0;
    BeatRequest not_awaited_;
    std::chrono::milliseconds wait_limit_ = kOfflineWaitLimit;
    LogSink log_;

    // Any thread.
    std::atomic<bool> offline_{false};
    // Bit k: jump parameter k's smoother; kRestartBit: a restart is pending.
    static constexpr std::uint32_t kRestartBit = 1u << 31;
    std::atomic<std::uint32_t> restart_{0};

    ViewFeed view_feed_;  // written by the audio thread, read by a window
    WorkerClient worker_;
};

}  // namespace daxen
