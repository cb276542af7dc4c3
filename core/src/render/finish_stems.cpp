// The reverb return and the stem chain in parallel, following the voice windows as they finish.
#include "render/finish_stems.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "numeric.hpp"
#include "pool/work_signal.hpp"
#include "render/chain_settings.hpp"
#include "render/channel_filter.hpp"
#include "render/channel_reverb.hpp"
#include "render/effects.hpp"
#include "render/filter_bank.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

namespace {

// Frames per task of the last step (gain, ducking, widening, fades).
constexpr std::uint64_t kFramesPerTask = 8192;

// Frames a stage runs at a time.
constexpr std::uint64_t kStageFrames = kStopCheckFrames;
// Loudness blocks of one saturation group.
constexpr std::size_t kSaturationGroup = 16;

// The voice windows: claimed in loop order by whichever worker is free. The frames before the
// first window that has not yet finished are complete in every stem and in the send buffer.
class WindowWork {
  public:
    WindowWork(const VoiceWindows& voices, std::uint64_t frames, WorkSignal& signal)
        : voices_(voices), done_(voices.ends.size(), false), signal_(signal) {
        if (voices.ends.empty()) frames_.store(frames);  // no windows: every frame is ready
    }

    // Claims and renders the next window; false when every window has been claimed.
    bool run_one() {
        const std::size_t w = next_.fetch_add(1, std::memory_order_relaxed);
        if (w >= done_.size()) return false;
        voices_.render(w);
        {
            const std::lock_guard lock(mutex_);
            done_[w] = true;
            const std::size_t before = finished_;
            while (finished_ < done_.size() && done_[finished_]) ++finished_;
            if (finished_ == before) return true;
            frames_.store(voices_.ends[finished_ - 1], std::memory_order_release);
        }
        signal_.notify();
        return true;
    }

    bool all_claimed() const { return next_.load(std::memory_order_relaxed) >= done_.size(); }
    std::uint64_t frames() const { return frames_.load(std::memory_order_acquire); }

  private:
    const VoiceWindows& voices_;
    std::atomic<std::size_t> next_{0};  // the next window to claim
    std::mutex mutex_;
    std::vector<bool> done_;    // guarded by mutex_
    std::size_t finished_ = 0;  // guarded by mutex_: the first window not yet finished
    std::atomic<std::uint64_t> frames_{0};
    WorkSignal& signal_;
};

// One recursive stage of one channel (the reverb's combs, a tone filter, ...): its state lives
// in `step`, which runs frames [begin, end) in loop order. One worker at a time runs it, a
// part of kStageFrames frames at a time, once its input has those frames ready.
class Stage {
  public:
    using Ready = std::function<std::uint64_t()>;
    using Step = std::function<void(std::uint64_t, std::uint64_t)>;

    Stage(std::uint64_t frames, Ready ready, Step step)
        : frames_(frames), ready_(std::move(ready)), step_(std::move(step)) {}

    // Runs the next part if its input is there and no other worker is inside; true if it ran.
    bool try_run(WorkSignal& signal, const StopCheck& stop) {
        if (!part_ready(done_.load(std::memory_order_relaxed))) return false;
        if (busy_.exchange(true, std::memory_order_acquire)) return false;
        {
            struct Leave {
                std::atomic<bool>& busy;
                ~Leave() { busy.store(false, std::memory_order_release); }
            } leave{busy_};
            const std::uint64_t begin = done_.load(std::memory_order_relaxed);
            if (!part_ready(begin)) return false;
            stop();
            const std::uint64_t end = std::min(frames_, begin + kStageFrames);
            step_(begin, end);
            done_.store(end, std::memory_order_release);
        }
        signal.notify();
        return true;
    }

    // Frames finished: what the stages and steps after it may read.
    std::uint64_t done() const { return done_.load(std::memory_order_acquire); }
    bool finished() const { return done() >= frames_; }

  private:
    bool part_ready(std::uint64_t begin) const {
        return begin < frames_ && ready_() >= std::min(frames_, begin + kStageFrames);
    }

    const std::uint64_t frames_;
    const Ready ready_;
    const Step step_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> busy_{false};
};

// The saturation and loudness sums of one group of blocks of one stem. Every stem holds
// 2 * frames values.
void saturate_and_sum(std::vector<float>& stem, float drive, std::vector<double>& sums,
                      std::size_t first, std::size_t last) {
    const std::size_t begin = first * kLoudnessBlock;
    const std::size_t end = std::min(last * kLoudnessBlock, stem.size());
    if (drive > 0.0f) saturate(std::span<float>(stem.data() + begin, end - begin), drive);
    // Whole blocks side by side in vector lanes; a short last block of the stem alone.
    const std::size_t whole = (end - begin) / kLoudnessBlock;
    stem_kernels().square_sums(stem.data() + begin, kLoudnessBlock, whole, sums.data() + first);
    if (first + whole < last) {
        const std::size_t tail = begin + whole * kLoudnessBlock;
        sums[first + whole] =
            block_square_sum(std::span<const float>(stem.data() + tail, end - tail));
    }
}

// Saturation and the loudness sums over groups of blocks, each stem's groups claimed in loop
// order. A group is ready once both channels of its frames are through the tone filters, which
// run every stem and channel in one stage.
class SaturationWork {
  public:
    SaturationWork(Mixer& m, const ChainSettings& c, const Stage& filtered)
        : m_(m), c_(c), filtered_(filtered) {
        blocks_ = (2 * m.frames + kLoudnessBlock - 1) / kLoudnessBlock;
        groups_ = (blocks_ + kSaturationGroup - 1) / kSaturationGroup;
        for (auto& s : sums_) s.assign(blocks_, 0.0);
    }

    // Claims and runs one ready group; false when no group is ready now.
    bool run_one() {
        // A worker only sleeps after this found nothing, and claiming a group wakes nobody, so
        // a lost race for a group moves on to the stem's next group, never to the next stem.
        for (std::size_t s = 0; s < kStemCount; ++s) {
            std::size_t g = next_[s].load(std::memory_order_relaxed);
            while (g < groups_ && ready(g)) {
                if (!next_[s].compare_exchange_weak(g, g + 1)) continue;  // g is reloaded
                m_.stop();
                const std::size_t first = g * kSaturationGroup;
                saturate_and_sum(m_.stems[s], c_.tone[s].drive, sums_[s], first,
                                 std::min(first + kSaturationGroup, blocks_));
                return true;
            }
        }
        return false;
    }

    bool all_claimed() const {
        for (const auto& next : next_) {
            if (next.load(std::memory_order_relaxed) < groups_) return false;
        }
        return true;
    }

    // Each stem's gain, once every group has run.
    std::array<std::optional<float>, kStemCount> gains() const {
        std::array<std::optional<float>, kStemCount> gains;
        for (std::size_t s = 0; s < kStemCount; ++s) {
            gains[s] = loudness_gain(sums_[s], m_.stems[s].size(), c_.loudness_db[s]);
        }
        return gains;
    }

  private:
    bool ready(std::size_t g) const {
        const std::size_t last = std::min((g + 1) * kSaturationGroup, blocks_);
        // Both channels of every frame the group touches.
        const std::uint64_t wanted =
            std::min<std::uint64_t>((last * kLoudnessBlock + 1) / 2, m_.frames);
        return filtered_.done() >= wanted;
    }

    Mixer& m_;
    const ChainSettings& c_;
    const Stage& filtered_;
    std::size_t blocks_ = 0;
    std::size_t groups_ = 0;
    std::array<std::vector<double>, kStemCount> sums_;         // each block written by one group
    std::array<std::atomic<std::size_t>, kStemCount> next_{};  // the next group to claim
};

// The voice windows, the tone filters and the reverb, saturation and the loudness sums, in one
// job of identical workers; returns each stem's gain. The recursive stages, one per channel,
// follow the frames that are ready before them:
//
//   windows -> reverb combs -> allpasses and return filter -> add into Music
//           -> the four stems' tone filters, both channels side by side in vector lanes
//           -> saturation and loudness sums, in groups of blocks, in loop order
//
// A worker runs, in this order of preference, the next part of any stage whose input is
// ready, the next window (first, on two threads), a ready saturation group; with none of these it
// sleeps until some other worker finishes a piece. A stage or window is only waited for while a
// worker runs it, so the job always ends, on any number of threads.
std::array<std::optional<float>, kStemCount> render_filter_saturate(Mixer& m,
                                                                    std::string_view style_id,
                                                                    const ChainSettings& c,
                                                                    const VoiceWindows& voices,
                                                                    const Parallel& parallel) {
    const float rate = m.sample_rate;
    const std::uint64_t frames = m.frames;
    WorkSignal signal;
    std::atomic<bool> failed{false};
    WindowWork windows(voices, frames, signal);
    std::array<std::optional<ChannelReverb>, 2> reverbs;
    for (std::size_t ch = 0; ch < 2; ++ch) reverbs[ch].emplace(rate, ch, style_id, frames);

    // Per channel: the combs, the allpasses with the return filter, the return's add into
    // Music; then the four stems' tone filters, both channels, side by side in one pass.
    std::deque<Stage> stages;  // elements stay where they are as more are added
    const auto voices_ready = [&windows] { return windows.frames(); };
    for (std::size_t ch = 0; ch < 2; ++ch) {
        float* wet = m.send.data() + ch;
        stages.emplace_back(frames, voices_ready, [&, ch, wet](std::uint64_t a, std::uint64_t b) {
            reverbs[ch]->combs(wet + 2 * a, b - a);
        });
    }
    for (std::size_t ch = 0; ch < 2; ++ch) {
        float* wet = m.send.data() + ch;
        const Stage& combs = stages[ch];
        stages.emplace_back(
            frames, [&combs] { return combs.done(); },
            [&, ch, wet, filter = ChannelFilter(rate, kReturnLowCut, kReturnHighCut)](
                std::uint64_t a, std::uint64_t b) mutable {
                reverbs[ch]->allpasses(wet + 2 * a, b - a);
                // A local copy: state in the closure might share memory with the buffer written,
                // as far as the compiler knows, and would go through memory at every value.
                ChannelFilter at = filter;
                for (std::uint64_t f = a; f < b; ++f) wet[2 * f] = at.step(wet[2 * f]);
                filter = at;
            });
    }
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const float* wet = m.send.data() + ch;
        float* music = m.stems[kMusic].data() + ch;
        const Stage& returns = stages[2 + ch];
        // The return is only ready where the windows are done, so every stem is too.
        stages.emplace_back(
            frames, [&returns] { return returns.done(); },
            [wet, music](std::uint64_t a, std::uint64_t b) {
                for (std::uint64_t f = a; f < b; ++f) {
                    music[2 * f] = music[2 * f] + wet[2 * f] * kReturnLevel;
                }
            });
    }
    std::array<StemCut, kStemCount> cuts;
    for (std::size_t s = 0; s < kStemCount; ++s) {
        cuts[s] = {m.stems[s], c.tone[s].low_cut, c.tone[s].high_cut};
    }
    StemFilterBank bank = stem_filter_bank(cuts, rate);
    const Stage& added_left = stages[4];
    const Stage& added_right = stages[5];
    stages.emplace_back(
        frames, [&] { return std::min(added_left.done(), added_right.done()); },
        [&bank](std::uint64_t a, std::uint64_t b) {
            stem_kernels().filter_bank(bank, static_cast<std::size_t>(a),
                                       static_cast<std::size_t>(b));
        });
    SaturationWork saturation(m, c, stages[6]);

    const auto finished = [&] {
        if (!windows.all_claimed() || !saturation.all_claimed()) return false;
        for (const Stage& stage : stages) {
            if (!stage.finished()) return false;
        }
        return true;
    };
    // On two threads the stages gain little from starting early, and running them between
    // the windows slowed the build slightly (measured); from four on they keep the tail short.
    const bool windows_first = parallel.threads <= 2;
    const std::uint64_t parts_per_stage = (frames + kStageFrames - 1) / kStageFrames;
    const float part_share = kStemChainShare / float(stages.size() * parts_per_stage);
    parallel.for_each(parallel.threads, [&](std::size_t) {
        try {
            while (!failed.load(std::memory_order_acquire)) {
                const std::uint64_t seen = signal.epoch();
                if (windows_first && windows.run_one()) continue;
                bool ran = false;
                for (Stage& stage : stages) {
                    if (!stage.try_run(signal, m.stop)) continue;
                    report_progress(m.progress, part_share);
                    ran = true;
                }
                if (ran || windows.run_one() || saturation.run_one()) continue;
                if (finished()) {
                    signal.notify_all();
                    return;
                }
                signal.wait(seen);
            }
        } catch (...) {
            failed.store(true, std::memory_order_release);
            signal.notify_all();
            throw;
        }
    });
    return saturation.gains();
}

// Gain, ducking, widening and the edge fades, frame block by frame block. Every stem holds
// 2 * frames values and the two fades do not meet.
void level_duck_widen_fade(Mixer& m, const ChainSettings& c, float width,
                           std::span<const std::uint64_t> kick_frames,
                           const std::array<std::optional<float>, kStemCount>& gains,
                           const Parallel& parallel) {
    const std::uint64_t frames = m.frames;
    const std::uint64_t duck_length = to_count(kDuckSeconds * m.sample_rate);
    const float duck_length_f = static_cast<float>(duck_length);
    const float depth = c.duck_depth;
    const std::uint64_t fade = to_count(kFadeSeconds * m.sample_rate);
    const float fade_f = static_cast<float>(fade);
    const std::uint64_t tasks = (frames + kFramesPerTask - 1) / kFramesPerTask;
    parallel.for_each(tasks, [&](std::size_t task) {
        m.stop();
        const std::uint64_t a = task * kFramesPerTask;
        const std::uint64_t b = std::min(a + kFramesPerTask, frames);
        const StemKernels& kernels = stem_kernels();
        for (std::size_t s = 0; s < kStemCount; ++s) {
            if (gains[s]) kernels.scale(m.stems[s].data() + 2 * a, 2 * (b - a), *gains[s]);
        }
        std::array<float, kFramesPerTask> envelope;
        std::fill(envelope.begin(), envelope.end(), 1.0f);
        for (const std::uint64_t k : kick_frames) {
            if (k >= frames) continue;
            const std::uint64_t end = std::min({k + std::min(duck_length, frames - k), b});
            for (std::uint64_t f = std::max(k, a); f < end; ++f) {
                const float g = 1.0f - (1.0f - static_cast<float>(f - k) / duck_length_f) * depth;
                envelope[f - a] = std::min(envelope[f - a], g);
            }
        }
        for (const std::size_t s : {kMusic, kVoice}) {
            float* x = m.stems[s].data() + 2 * a;
            kernels.duck(x, envelope.data(), b - a);
            kernels.widen(x, b - a, width);
        }
        for (std::uint64_t f = a; f < std::min(b, fade); ++f) {
            const float g = static_cast<float>(f) / fade_f;
            for (auto& stem : m.stems) {
                stem[2 * f] = stem[2 * f] * g;
                stem[2 * f + 1] = stem[2 * f + 1] * g;
            }
        }
        for (std::uint64_t f = std::max(a, frames - fade); f < b; ++f) {
            const float g = static_cast<float>(frames - 1 - f) / fade_f;
            for (auto& stem : m.stems) {
                stem[2 * f] = stem[2 * f] * g;
                stem[2 * f + 1] = stem[2 * f + 1] * g;
            }
        }
        // The finished values: every subnormal one becomes +0.
        for (auto& stem : m.stems) kernels.flush_subnormals(stem.data() + 2 * a, 2 * (b - a));
    });
}

}  // namespace

void finish_stems(Mixer& m, std::string_view style_id, float stereo_width,
                  std::span<const std::uint64_t> kick_frames, const Parallel& parallel,
                  const VoiceWindows& voices) {
    if (!finishes_in_parallel(m, parallel)) {
        for (std::size_t w = 0; w < voices.ends.size(); ++w) voices.render(w);
        add_reverb_return(m, style_id);
        report_progress(m.progress, kStemChainShare / 2);
        process_stems(m, style_id, stereo_width, kick_frames);
        report_progress(m.progress, kStemChainShare / 2);
        return;
    }
    const ChainSettings c = chain_settings(style_id);
    const auto gains = render_filter_saturate(m, style_id, c, voices, parallel);
    release_send(m);
    m.stop();
    level_duck_widen_fade(m, c, stereo_width + kWidthOffset, kick_frames, gains, parallel);
}

bool finishes_in_parallel(const Mixer& m, const Parallel& parallel) {
    bool regular = m.send.size() == 2 * m.frames && m.frames > 0;
    for (const auto& stem : m.stems) regular = regular && stem.size() == 2 * m.frames;
    const std::uint64_t fade = to_count(kFadeSeconds * m.sample_rate);
    regular = regular && 2 * fade <= m.frames;
    return parallel.threads > 1 && regular;
}

}  // namespace daxen
