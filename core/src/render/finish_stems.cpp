// The reverb return and the stem chain in parallel, following the voice windows as they finish.
#include "render/finish_stems.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "numeric.hpp"
#include "pool/progress.hpp"
#include "render/chain_settings.hpp"
#include "render/channel_filter.hpp"
#include "render/channel_reverb.hpp"
#include "render/effects.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

namespace {

// Frames per task of the last step (gain, ducking, widening, fades).
constexpr std::uint64_t kFramesPerTask = 8192;

// Frames a following stage takes at a time.
constexpr std::uint64_t kFollowFrames = kStopCheckFrames;

// How far the voice windows have got: the frames before the first window that has not yet
// finished are complete in every stem and in the send buffer.
class WindowProgress {
  public:
    WindowProgress(const VoiceWindows& voices, std::uint64_t frames)
        : ends_(voices.ends), done_(voices.ends.size(), false) {
        if (ends_.empty()) frames_.publish(frames);  // no windows: every frame is ready
    }

    // Called by the task that rendered window w, after its last write.
    void finish(std::size_t w) {
        const std::lock_guard lock(mutex_);
        done_[w] = true;
        const std::size_t before = next_;
        while (next_ < done_.size() && done_[next_]) ++next_;
        if (next_ > before) frames_.publish(ends_[next_ - 1]);
    }

    Progress& frames() { return frames_; }

  private:
    const std::vector<std::uint64_t>& ends_;
    std::mutex mutex_;
    std::vector<bool> done_;  // guarded by mutex_
    std::size_t next_ = 0;    // guarded by mutex_: the first window not yet finished
    Progress frames_;
};

// Shared by the tasks of one job: set when a task has thrown, so that the tasks that follow
// it stop waiting; the pool hands the first exception to the caller.
class JobState {
  public:
    explicit JobState(std::initializer_list<Progress*> all) : all_(all) {}

    template <typename Body>
    void guard(Body&& body) {
        try {
            body();
        } catch (...) {
            failed_.store(true, std::memory_order_seq_cst);
            for (Progress* p : all_) p->wake();
            throw;
        }
    }

    // The smaller of the counts of `a` and `b` once both are at least `wanted`; less when a
    // task of the job has failed. Tasks only wait for tasks handed out before them, which are
    // all running or done, so the wait ends.
    // Before it sleeps, a waiting task runs `help` as long as that finds work and the wait is
    // not over. `help` must never wait.
    std::uint64_t wait_for(std::uint64_t wanted, Progress& a, Progress& b,
                           const std::function<bool()>& help = {}) const {
        const auto failed = [this] { return failed_.load(std::memory_order_seq_cst); };
        if (help) {
            while (std::min(a.load(), b.load()) < wanted && !failed() && help()) {
            }
        }
        const std::uint64_t first = a.wait_for(wanted, failed);
        if (first < wanted) return first;
        return std::min(first, b.wait_for(wanted, failed));
    }
    std::uint64_t wait_for(std::uint64_t wanted, Progress& a,
                           const std::function<bool()>& help = {}) const {
        return wait_for(wanted, a, a, help);
    }

  private:
    std::atomic<bool> failed_{false};
    std::vector<Progress*> all_;
};

// Runs `step(begin, end)` over frames [0, frames) in parts of kFollowFrames, each part as soon
// as `ready(end)` says the frames before `end` are there, publishing every finished part in
// `done`. Returns early when `ready` gives less (the job failed).
template <typename Ready, typename Step>
void follow(Mixer& m, std::uint64_t frames, Progress& done, Ready&& ready, Step&& step) {
    for (std::uint64_t i = 0; i < frames;) {
        const std::uint64_t wanted = std::min(frames, i + kFollowFrames);
        const std::uint64_t available = std::min(ready(wanted), frames);
        if (available < wanted) return;
        while (i < available) {
            m.stop();
            const std::uint64_t end = std::min(available, i + kFollowFrames);
            step(i, end);
            i = end;
            done.publish(i);
        }
    }
}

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
// order by whichever task has time: the tasks at the end of the job, and the following tasks
// while they would otherwise wait. A group is ready once both channels of its frames are
// filtered.
class SaturationWork {
  public:
    SaturationWork(Mixer& m, const ChainSettings& c,
                   std::array<std::array<Progress*, 2>, kStemCount> filtered)
        : m_(m), c_(c), filtered_(filtered) {
        blocks_ = (2 * m.frames + kLoudnessBlock - 1) / kLoudnessBlock;
        groups_ = (blocks_ + kSaturationGroup - 1) / kSaturationGroup;
        for (auto& s : sums_) s.assign(blocks_, 0.0);
    }

    // Claims and runs one ready group; false when no group is ready now.
    bool run_one() {
        for (std::size_t s = 0; s < kStemCount; ++s) {
            std::size_t g = next_[s].load(std::memory_order_relaxed);
            if (g >= groups_ || !ready(s, g)) continue;
            if (!next_[s].compare_exchange_strong(g, g + 1)) continue;
            m_.stop();
            const std::size_t first = g * kSaturationGroup;
            saturate_and_sum(m_.stems[s], c_.tone[s].drive, sums_[s], first,
                             std::min(first + kSaturationGroup, blocks_));
            return true;
        }
        return false;
    }

    // Runs groups until every group has been claimed, waiting for filtered frames when none is
    // ready. Returns early when the job fails.
    void run_all(const JobState& job) {
        for (;;) {
            if (run_one()) continue;
            std::size_t stem = kStemCount;
            for (std::size_t s = 0; s < kStemCount && stem == kStemCount; ++s) {
                if (next_[s].load() < groups_) stem = s;
            }
            if (stem == kStemCount) return;
            const std::uint64_t wanted = frames_needed(next_[stem].load());
            if (job.wait_for(wanted, *filtered_[stem][0], *filtered_[stem][1]) < wanted) return;
        }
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
    // Blocks of one group.
    static constexpr std::size_t kSaturationGroup = 16;

    // Both channels of every frame the group touches.
    std::uint64_t frames_needed(std::size_t g) const {
        const std::size_t last = std::min((g + 1) * kSaturationGroup, blocks_);
        return std::min<std::uint64_t>((last * kLoudnessBlock + 1) / 2, m_.frames);
    }
    bool ready(std::size_t s, std::size_t g) const {
        const std::uint64_t wanted = frames_needed(g);
        return filtered_[s][0]->load() >= wanted && filtered_[s][1]->load() >= wanted;
    }

    Mixer& m_;
    const ChainSettings& c_;
    std::array<std::array<Progress*, 2>, kStemCount> filtered_;
    std::size_t blocks_ = 0;
    std::size_t groups_ = 0;
    std::array<std::vector<double>, kStemCount> sums_;         // each block written by one group
    std::array<std::atomic<std::size_t>, kStemCount> next_{};  // the next group to claim
};

// The voice windows, then the tone filters and the reverb, then saturation and the loudness
// sums, all in one job; returns each stem's gain. The recursive stages run one task per
// channel and follow the frames that are ready before them:
//
//   windows -> reverb combs -> allpasses and return filter -> add into Music, Music's filter
//           -> the other three stems' filters (one task per channel, side by side)
//   filters -> saturation and loudness sums, in groups of blocks, in loop order
//
// Tasks are handed out in index order and each waits only for tasks before it, so every
// wait ends, whatever the number of threads.
std::array<std::optional<float>, kStemCount> render_filter_saturate(Mixer& m,
                                                                    std::string_view style_id,
                                                                    const ChainSettings& c,
                                                                    const VoiceWindows& voices,
                                                                    const Parallel& parallel) {
    const float rate = m.sample_rate;
    const std::uint64_t frames = m.frames;
    WindowProgress windows(voices, frames);
    std::array<std::optional<ChannelReverb>, 2> reverbs;
    for (std::size_t ch = 0; ch < 2; ++ch) reverbs[ch].emplace(rate, ch, style_id, frames);
    std::array<Progress, 2> combs_done;
    std::array<Progress, 2> returns_done;
    std::array<Progress, 2> music_done;
    std::array<Progress, 2> dry_done;
    JobState job({&windows.frames(), &combs_done[0], &combs_done[1], &returns_done[0],
                  &returns_done[1], &music_done[0], &music_done[1], &dry_done[0], &dry_done[1]});

    SaturationWork saturation(m, c,
                              {{{&dry_done[0], &dry_done[1]},
                                {&dry_done[0], &dry_done[1]},
                                {&music_done[0], &music_done[1]},
                                {&dry_done[0], &dry_done[1]}}});
    const std::function<bool()> help = [&] { return saturation.run_one(); };

    const std::size_t window_tasks = voices.ends.size();
    constexpr std::size_t kStageTasks = 8;
    const std::size_t tasks = window_tasks + kStageTasks + parallel.threads;
    parallel.for_each(tasks, [&](std::size_t task) {
        job.guard([&] {
            if (task < window_tasks) {
                voices.render(task);
                windows.finish(task);
                return;
            }
            task -= window_tasks;
            if (task < kStageTasks) {
                const std::size_t ch = task % 2;
                float* wet = m.send.data() + ch;
                switch (task / 2) {
                    case 0:
                        follow(
                            m, frames, combs_done[ch],
                            [&](std::uint64_t end) {
                                return job.wait_for(end, windows.frames(), help);
                            },
                            [&](std::uint64_t a, std::uint64_t b) {
                                reverbs[ch]->combs(wet + 2 * a, b - a);
                            });
                        return;
                    case 1: {
                        const Tone& tone = c.tone[kDrums];
                        const Tone& bass_tone = c.tone[kBass];
                        const Tone& voice_tone = c.tone[kVoice];
                        ChannelFilter drums_filter(rate, tone.low_cut, tone.high_cut);
                        ChannelFilter bass_filter(rate, bass_tone.low_cut, bass_tone.high_cut);
                        ChannelFilter voice_filter(rate, voice_tone.low_cut, voice_tone.high_cut);
                        float* drums = m.stems[kDrums].data() + ch;
                        float* bass = m.stems[kBass].data() + ch;
                        float* voice = m.stems[kVoice].data() + ch;
                        follow(
                            m, frames, dry_done[ch],
                            [&](std::uint64_t end) {
                                return job.wait_for(end, windows.frames(), help);
                            },
                            [&](std::uint64_t a, std::uint64_t b) {
                                for (std::uint64_t f = a; f < b; ++f) {
                                    drums[2 * f] = drums_filter.step(drums[2 * f]);
                                    bass[2 * f] = bass_filter.step(bass[2 * f]);
                                    voice[2 * f] = voice_filter.step(voice[2 * f]);
                                }
                            });
                        return;
                    }
                    case 2: {
                        ChannelFilter wet_filter(rate, kReturnLowCut, kReturnHighCut);
                        follow(
                            m, frames, returns_done[ch],
                            [&](std::uint64_t end) {
                                return job.wait_for(end, combs_done[ch], help);
                            },
                            [&](std::uint64_t a, std::uint64_t b) {
                                reverbs[ch]->allpasses(wet + 2 * a, b - a);
                                for (std::uint64_t f = a; f < b; ++f) {
                                    wet[2 * f] = wet_filter.step(wet[2 * f]);
                                }
                            });
                        return;
                    }
                    default: {
                        const Tone& tone = c.tone[kMusic];
                        ChannelFilter music_filter(rate, tone.low_cut, tone.high_cut);
                        float* music = m.stems[kMusic].data() + ch;
                        // The return is only ready where the windows are done, so the Music
                        // stem is complete there too.
                        follow(
                            m, frames, music_done[ch],
                            [&](std::uint64_t end) {
                                return job.wait_for(end, returns_done[ch], help);
                            },
                            [&](std::uint64_t a, std::uint64_t b) {
                                for (std::uint64_t f = a; f < b; ++f) {
                                    music[2 * f] =
                                        music_filter.step(music[2 * f] + wet[2 * f] * kReturnLevel);
                                }
                            });
                        return;
                    }
                }
            }
            saturation.run_all(job);
        });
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
        process_stems(m, style_id, stereo_width, kick_frames);
        return;
    }
    const ChainSettings c = chain_settings(style_id);
    const auto gains = render_filter_saturate(m, style_id, c, voices, parallel);
    m.send = std::vector<float>();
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
