// The reverb return and the stem chain in parallel: channels as tasks, then blocks of values.
#include "render/finish_stems.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "numeric.hpp"
#include "render/chain_settings.hpp"
#include "render/channel_filter.hpp"
#include "render/channel_reverb.hpp"
#include "render/effects.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

namespace {

// Loudness blocks per task of the saturation and measuring step.
constexpr std::size_t kBlocksPerTask = 32;
// Frames per task of the last step (gain, ducking, widening, fades).
constexpr std::uint64_t kFramesPerTask = 8192;

// Frames the reverb hands on to the return filter at a time.
constexpr std::size_t kReverbBlock = 8192;
// Set in place of a frame count when the reverb failed and nothing more will come.
constexpr std::size_t kReverbFailed = static_cast<std::size_t>(-1);

// The tone filters and the reverb: recursive, so one task per channel and chain. Per channel
// the reverb runs in blocks, and a second task follows it block by block with the return
// filter, the add into Music and Music's own tone filter, in one pass. The other stems' filters
// run beside them.
void filter_and_reverb(Mixer& m, std::string_view style_id, const ChainSettings& c,
                       const Parallel& parallel) {
    constexpr std::array<std::size_t, 3> kDry = {kDrums, kBass, kVoice};
    const float rate = m.sample_rate;
    const std::size_t frames = m.frames;
    std::array<std::atomic<std::size_t>, 2> reverb_done{};
    // Tasks are handed out in index order, so a channel's follower never starts before its
    // reverb has: it may wait for it, never the other way round.
    parallel.for_each(4 + 2 * kDry.size(), [&](std::size_t task) {
        if (task < 2) {
            const std::size_t channel = task;
            try {
                ChannelReverb reverb(rate, channel, style_id, frames);
                float* wet = m.send.data() + channel;
                for (std::size_t i = 0; i < frames; i += kReverbBlock) {
                    m.stop();
                    const std::size_t n = std::min(kReverbBlock, frames - i);
                    reverb.process(wet + 2 * i, n);
                    reverb_done[channel].store(i + n, std::memory_order_release);
                }
            } catch (...) {
                reverb_done[channel].store(kReverbFailed, std::memory_order_release);
                throw;
            }
            return;
        }
        if (task < 4) {
            const std::size_t channel = task - 2;
            ChannelFilter wet_filter(rate, kReturnLowCut, kReturnHighCut);
            const Tone& tone = c.tone[kMusic];
            ChannelFilter music_filter(rate, tone.low_cut, tone.high_cut);
            const float* wet = m.send.data() + channel;
            float* music = m.stems[kMusic].data() + channel;
            for (std::size_t i = 0; i < frames;) {
                const std::size_t ready = reverb_done[channel].load(std::memory_order_acquire);
                if (ready == kReverbFailed) return;
                if (ready <= i) {
                    std::this_thread::yield();
                    continue;
                }
                m.stop();
                for (const std::size_t end = std::min(ready, i + kStopCheckFrames); i < end; ++i) {
                    const float w = wet_filter.step(wet[2 * i]);
                    music[2 * i] = music_filter.step(music[2 * i] + w * kReturnLevel);
                }
            }
            return;
        }
        const std::size_t stem = kDry[(task - 4) / 2];
        const Tone& tone = c.tone[stem];
        filter_channel(m.stems[stem], (task - 4) % 2, rate, tone.low_cut, tone.high_cut, m.stop);
    });
}

// Saturation and the loudness measurement, block by block; then each stem's gain.
std::array<std::optional<float>, kStemCount> saturate_and_measure(Mixer& m, const ChainSettings& c,
                                                                  const Parallel& parallel) {
    std::array<std::vector<double>, kStemCount> sums;
    std::array<std::size_t, kStemCount> first_task{};
    std::size_t tasks = 0;
    for (std::size_t s = 0; s < kStemCount; ++s) {
        const std::size_t blocks = (m.stems[s].size() + kLoudnessBlock - 1) / kLoudnessBlock;
        sums[s].assign(blocks, 0.0);
        first_task[s] = tasks;
        tasks += (blocks + kBlocksPerTask - 1) / kBlocksPerTask;
    }
    parallel.for_each(tasks, [&](std::size_t task) {
        m.stop();
        std::size_t s = kStemCount - 1;
        while (first_task[s] > task) --s;
        std::vector<float>& stem = m.stems[s];
        const std::size_t first = (task - first_task[s]) * kBlocksPerTask;
        const std::size_t last = std::min(first + kBlocksPerTask, sums[s].size());
        const std::size_t begin = first * kLoudnessBlock;
        const std::size_t end = std::min(last * kLoudnessBlock, stem.size());
        if (c.tone[s].drive > 0.0f) {
            saturate(std::span<float>(stem.data() + begin, end - begin), c.tone[s].drive);
        }
        // Whole blocks side by side in vector lanes; a short last block of the stem alone.
        const std::size_t whole = (end - begin) / kLoudnessBlock;
        stem_kernels().square_sums(stem.data() + begin, kLoudnessBlock, whole,
                                   sums[s].data() + first);
        if (first + whole < last) {
            const std::size_t tail = begin + whole * kLoudnessBlock;
            sums[s][first + whole] =
                block_square_sum(std::span<const float>(stem.data() + tail, end - tail));
        }
    });
    std::array<std::optional<float>, kStemCount> gains;
    for (std::size_t s = 0; s < kStemCount; ++s) {
        gains[s] = loudness_gain(sums[s], m.stems[s].size(), c.loudness_db[s]);
    }
    return gains;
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
                  std::span<const std::uint64_t> kick_frames, const Parallel& parallel) {
    bool regular = m.send.size() == 2 * m.frames;
    for (const auto& stem : m.stems) regular = regular && stem.size() == 2 * m.frames;
    const std::uint64_t fade = to_count(kFadeSeconds * m.sample_rate);
    regular = regular && 2 * fade <= m.frames;
    if (parallel.threads <= 1 || !regular) {
        add_reverb_return(m, style_id);
        process_stems(m, style_id, stereo_width, kick_frames);
        return;
    }
    const ChainSettings c = chain_settings(style_id);
    filter_and_reverb(m, style_id, c, parallel);
    m.send = std::vector<float>();
    m.stop();
    const auto gains = saturate_and_measure(m, c, parallel);
    m.stop();
    level_duck_widen_fade(m, c, stereo_width + kWidthOffset, kick_frames, gains, parallel);
}

}  // namespace daxen
