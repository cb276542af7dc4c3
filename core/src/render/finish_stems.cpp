// The reverb return and the stem chain in parallel: channels as tasks, then blocks of values.
#include "render/finish_stems.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "numeric.hpp"
#include "render/chain_settings.hpp"
#include "render/effects.hpp"

namespace daxen {

namespace {

// Loudness blocks per task of the saturation and measuring step.
constexpr std::size_t kBlocksPerTask = 32;
// Frames per task of the last step (gain, ducking, widening, fades).
constexpr std::uint64_t kFramesPerTask = 8192;

// The tone filters and the reverb: recursive, so one task per channel. The Music stem's filter
// waits in its channel's task for that channel's reverb return; the other stems' filters run
// beside the reverb.
void filter_and_reverb(Mixer& m, std::string_view style_id, const ChainSettings& c,
                       const Parallel& parallel) {
    constexpr std::array<std::size_t, 3> kDry = {kDrums, kBass, kVoice};
    const float rate = m.sample_rate;
    parallel.for_each(2 + 2 * kDry.size(), [&](std::size_t task) {
        if (task < 2) {
            const std::size_t channel = task;
            std::vector<float>& wet = m.send;
            reverb_channel_in_place(wet, channel, rate, style_id);
            filter_channel(wet, channel, rate, kReturnLowCut, kReturnHighCut);
            std::vector<float>& music = m.stems[kMusic];
            const std::size_t n = std::min(music.size(), wet.size());
            for (std::size_t i = channel; i < n; i += 2) {
                music[i] = music[i] + wet[i] * kReturnLevel;
            }
            const Tone& tone = c.tone[kMusic];
            filter_channel(music, channel, rate, tone.low_cut, tone.high_cut);
            return;
        }
        const std::size_t stem = kDry[(task - 2) / 2];
        const Tone& tone = c.tone[stem];
        filter_channel(m.stems[stem], (task - 2) % 2, rate, tone.low_cut, tone.high_cut);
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
        std::size_t s = kStemCount - 1;
        while (first_task[s] > task) --s;
        std::vector<float>& stem = m.stems[s];
        const std::size_t first = (task - first_task[s]) * kBlocksPerTask;
        const std::size_t last = std::min(first + kBlocksPerTask, sums[s].size());
        for (std::size_t b = first; b < last; ++b) {
            const std::size_t begin = b * kLoudnessBlock;
            const std::span<float> block(stem.data() + begin,
                                         std::min(kLoudnessBlock, stem.size() - begin));
            if (c.tone[s].drive > 0.0f) saturate(block, c.tone[s].drive);
            sums[s][b] = block_square_sum(block);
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
        const std::uint64_t a = task * kFramesPerTask;
        const std::uint64_t b = std::min(a + kFramesPerTask, frames);
        for (std::size_t s = 0; s < kStemCount; ++s) {
            if (!gains[s]) continue;
            const float g = *gains[s];
            float* x = m.stems[s].data();
            for (std::uint64_t i = 2 * a; i < 2 * b; ++i) x[i] = x[i] * g;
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
            float* x = m.stems[s].data();
            for (std::uint64_t f = a; f < b; ++f) {
                const float e = envelope[f - a];
                x[2 * f] = x[2 * f] * e;
                x[2 * f + 1] = x[2 * f + 1] * e;
            }
            for (std::uint64_t f = a; f < b; ++f) {
                const float l = x[2 * f];
                const float r = x[2 * f + 1];
                const float mid = (l + r) * 0.5f;
                const float side = (l - r) * 0.5f * width;
                x[2 * f] = mid + side;
                x[2 * f + 1] = mid - side;
            }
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
    const auto gains = saturate_and_measure(m, c, parallel);
    level_duck_widen_fade(m, c, stereo_width + kWidthOffset, kick_frames, gains, parallel);
}

}  // namespace daxen
