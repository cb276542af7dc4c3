// The per-stem finishing chain: tone shaping, loudness, ducking under the kick, width, edge fades.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "numeric.hpp"
#include "render/buffers.hpp"
#include "render/chain_settings.hpp"
#include "render/effects.hpp"
#include "render/filter_bank.hpp"
#include "render/lanes.hpp"
#include "render/tanh_lanes.hpp"

namespace daxen {

void saturate(std::span<float> buffer, float drive) {
    const float makeup = std::pow(drive, -0.75f);
    float* x = buffer.data();
    const std::size_t size = buffer.size();
    std::size_t i = 0;
    // tanh_lanes equals std::tanh lane for lane, so four values at a time change nothing.
    for (; i + 4 <= size; i += 4)
        store_lanes(x + i, tanh_lanes(drive * load_lanes(x + i)) * makeup);
    for (; i < size; ++i) x[i] = std::tanh(drive * x[i]) * makeup;
}

std::optional<float> loudness_gain(std::span<const double> block_sums, std::size_t values,
                                   float target_db) {
    double counted_sum = 0.0;
    std::size_t counted = 0;
    for (std::size_t b = 0; b < block_sums.size(); ++b) {
        const std::size_t size = std::min(kLoudnessBlock, values - b * kLoudnessBlock);
        const double ms = block_sums[b] / static_cast<double>(size);
        if (ms > kLoudnessGate) {
            counted_sum = counted_sum + ms;
            ++counted;
        }
    }
    // A silent stem keeps its level rather than being divided by zero.
    if (counted == 0) return std::nullopt;
    const float level = static_cast<float>(std::sqrt(counted_sum / static_cast<double>(counted)));
    return std::pow(10.0f, target_db / 20.0f) / level;
}

double block_square_sum(std::span<const float> block) {
    double sum = 0.0;
    for (const float x : block) {
        const double v = static_cast<double>(x);
        sum = sum + v * v;
    }
    return sum;
}

void normalize_loudness(std::span<float> buffer, float target_db) {
    // Each block's sum runs in order over its own values; four whole blocks are summed side by
    // side so that their additions overlap.
    const float* x = buffer.data();
    const std::size_t size = buffer.size();
    std::vector<double> block_sums;
    block_sums.reserve((size + kLoudnessBlock - 1) / kLoudnessBlock);
    std::size_t begin = 0;
    for (; begin + 4 * kLoudnessBlock <= size; begin += 4 * kLoudnessBlock) {
        std::array<double, 4> sums{};
        const float* b = x + begin;
        for (std::size_t i = 0; i < kLoudnessBlock; ++i) {
#pragma GCC unroll 4
            for (std::size_t q = 0; q < 4; ++q) {
                const double v = static_cast<double>(b[q * kLoudnessBlock + i]);
                sums[q] = sums[q] + v * v;
            }
        }
        block_sums.insert(block_sums.end(), sums.begin(), sums.end());
    }
    for (; begin < size; begin += kLoudnessBlock) {
        const std::size_t end = std::min(begin + kLoudnessBlock, size);
        block_sums.push_back(block_square_sum(buffer.subspan(begin, end - begin)));
    }
    const std::optional<float> gain = loudness_gain(block_sums, size, target_db);
    if (!gain) return;
    for (float& v : buffer) v = v * *gain;
}

void duck(std::span<const std::uint64_t> kick_frames, float depth, std::span<float> music,
          std::span<float> voice, std::uint64_t frames, float sample_rate) {
    if (frames == 0) return;
    std::vector<float> envelope = filled_buffer(frames, 1.0f);
    const std::uint64_t length = to_count(kDuckSeconds * sample_rate);
    const float length_f = static_cast<float>(length);
    for (const std::uint64_t k : kick_frames) {
        if (k >= frames) continue;
        const std::uint64_t span = std::min(length, frames - k);
        float* env = envelope.data() + k;
        for (std::uint64_t i = 0; i < span; ++i) {
            const float g = 1.0f - (1.0f - static_cast<float>(i) / length_f) * depth;
            env[i] = std::min(env[i], g);
        }
    }
    for (std::span<float> stem : {music, voice}) {
        const std::uint64_t n = std::min<std::uint64_t>(frames, stem.size() / 2);
        for (std::uint64_t f = 0; f < n; ++f) {
            stem[2 * f] = stem[2 * f] * envelope[f];
            stem[2 * f + 1] = stem[2 * f + 1] * envelope[f];
        }
    }
}

void widen(std::span<float> buffer, float factor) {
    const std::size_t frames = buffer.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const float l = buffer[2 * f];
        const float r = buffer[2 * f + 1];
        const float mid = (l + r) * 0.5f;
        const float side = (l - r) * 0.5f * factor;
        buffer[2 * f] = mid + side;
        buffer[2 * f + 1] = mid - side;
    }
}

void fade_edges(std::span<float> buffer, std::uint64_t frames, float sample_rate) {
    frames = std::min<std::uint64_t>(frames, buffer.size() / 2);
    const std::uint64_t fade = to_count(kFadeSeconds * sample_rate);
    const float fade_f = static_cast<float>(fade);
    // In a loop shorter than two fades the ramps overlap and those frames are scaled twice.
    for (std::uint64_t i = 0; i < fade && i < frames; ++i) {
        const float g = static_cast<float>(i) / fade_f;
        const std::uint64_t head = i;
        const std::uint64_t tail = frames - 1 - i;
        buffer[2 * head] = buffer[2 * head] * g;
        buffer[2 * head + 1] = buffer[2 * head + 1] * g;
        buffer[2 * tail] = buffer[2 * tail] * g;
        buffer[2 * tail + 1] = buffer[2 * tail + 1] * g;
    }
}

void add_reverb_return(Mixer& m, std::string_view style_id) {
    // Nothing reads the send afterwards, so its reverb is written over it and it is released
    // once it has been added.
    std::vector<float>& wet = m.send;
    reverb_channel_in_place(wet, 0, m.sample_rate, style_id);
    reverb_channel_in_place(wet, 1, m.sample_rate, style_id);
    filter_stem(wet, m.sample_rate, kReturnLowCut, kReturnHighCut);
    std::vector<float>& music = m.stems[kMusic];
    const std::size_t n = std::min(music.size(), wet.size());
    for (std::size_t i = 0; i < n; ++i) music[i] = music[i] + wet[i] * kReturnLevel;
    wet = std::vector<float>();
}

void process_stems(Mixer& m, std::string_view style_id, float stereo_width,
                   std::span<const std::uint64_t> kick_frames) {
    const ChainSettings c = chain_settings(style_id);
    // The four tone filters are independent of each other, so they run in one pass.
    std::array<StemCut, kStemCount> cuts;
    for (std::size_t s = 0; s < kStemCount; ++s) {
        cuts[s] = {m.stems[s], c.tone[s].low_cut, c.tone[s].high_cut};
    }
    filter_stems(cuts, m.sample_rate);
    for (std::size_t s = 0; s < kStemCount; ++s) {
        if (c.tone[s].drive > 0.0f) saturate(m.stems[s], c.tone[s].drive);
    }
    for (std::size_t s = 0; s < kStemCount; ++s) normalize_loudness(m.stems[s], c.loudness_db[s]);
    duck(kick_frames, c.duck_depth, m.stems[kMusic], m.stems[kVoice], m.frames, m.sample_rate);
    const float width = stereo_width + kWidthOffset;
    widen(m.stems[kMusic], width);
    widen(m.stems[kVoice], width);
    for (std::size_t s = 0; s < kStemCount; ++s) fade_edges(m.stems[s], m.frames, m.sample_rate);
}

}  // namespace daxen
