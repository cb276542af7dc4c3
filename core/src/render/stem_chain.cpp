// The per-stem finishing chain: tone shaping, loudness, ducking under the kick, width, edge fades.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "math/kernels.hpp"
#include "math/subnormal.hpp"
#include "math/tanh_lanes.hpp"
#include "render/buffers.hpp"
#include "render/effects.hpp"
#include "render/filter_bank.hpp"
#include "render/lanes.hpp"

namespace daxen {

namespace {

// Loudness blocks are counted in values (both channels together), whatever the sample rate.
constexpr std::size_t kLoudnessBlock = 8820;
// Blocks at or below -50 dB do not count towards the level.
constexpr double kLoudnessGate = 1e-5;
constexpr float kDuckSeconds = 0.14f;
constexpr float kFadeSeconds = 0.004f;
constexpr float kReturnLowCut = 220.0f;
constexpr float kReturnHighCut = 9000.0f;
constexpr float kReturnLevel = 0.8f;
constexpr float kWidthOffset = 0.6f;

struct Tone {
    float low_cut;
    float high_cut;
    float drive;  // 0: no saturation
};

struct ChainSettings {
    std::array<Tone, kStemCount> tone;
    std::array<float, kStemCount> loudness_db;
    float duck_depth;
};

ChainSettings settings_for(std::string_view id) {
    const bool soul = id == "soul";
    const bool industrial = id == "industrial";
    const bool maximal = id == "maximal";

    ChainSettings c{};
    c.tone[kDrums] = {28.0f, soul ? 12000.0f : 18000.0f,
                      soul         ? 2.0f
                      : maximal    ? 2.4f
                      : industrial ? 4.0f
                                   : 1.5f};
    c.tone[kBass] = {26.0f, 5000.0f, industrial ? 3.0f : 1.6f};
    c.tone[kMusic] = industrial ? Tone{40.0f, 16000.0f, 5.0f}
                     : soul     ? Tone{130.0f, 7000.0f, 0.0f}
                                : Tone{130.0f, 16000.0f, 0.0f};
    c.tone[kVoice] = {170.0f, 14000.0f, soul || industrial ? 1.8f : 0.0f};

    if (soul) {
        c.loudness_db = {-16.5f, -19.5f, -23.0f, -19.5f};
    } else if (id == "orchestra") {
        c.loudness_db = {-17.0f, -20.0f, -20.0f, -24.0f};
    } else if (id == "stadium") {
        c.loudness_db = {-17.0f, -19.0f, -20.0f, -24.0f};
    } else if (id == "cold") {
        c.loudness_db = {-21.0f, -16.5f, -23.0f, -23.0f};
    } else if (maximal) {
        c.loudness_db = {-16.0f, -19.0f, -20.0f, -22.0f};
    } else if (industrial) {
        c.loudness_db = {-16.5f, -17.5f, -20.0f, -21.0f};
    } else {
        c.loudness_db = {-18.5f, -19.5f, -20.5f, -20.5f};  // "gospel" and any other id
    }

    if (id == "stadium") {
        c.duck_depth = 0.5f;
    } else if (soul || industrial || maximal || id == "orchestra") {
        c.duck_depth = 0.3f;
    } else {
        c.duck_depth = 0.2f;  // "cold", "gospel" and any other id
    }
    return c;
}

}  // namespace

void saturate(std::span<float> buffer, float drive) {
    const float makeup = math::pow_minus_three_quarters(drive);
    float* x = buffer.data();
    const std::size_t size = buffer.size();
    std::size_t i = 0;
    // tanh_lanes equals math::tanh lane for lane, so four values at a time change nothing.
    for (; i + 4 <= size; i += 4)
        store_lanes(x + i, math::tanh_lanes(drive * load_lanes(x + i)) * makeup);
    for (; i < size; ++i) x[i] = math::tanh(drive * x[i]) * makeup;
}

void normalize_loudness(std::span<float> buffer, float target_db) {
    double counted_sum = 0.0;
    std::size_t counted = 0;
    auto count_block = [&](double sum, std::size_t values) {
        const double ms = sum / static_cast<double>(values);
        if (ms > kLoudnessGate) {
            counted_sum = counted_sum + ms;
            ++counted;
        }
    };
    // Each block's sum runs in order over its own values; four whole blocks are summed side by
    // side so that their additions overlap.
    const float* x = buffer.data();
    const std::size_t size = buffer.size();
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
        for (const double sum : sums) count_block(sum, kLoudnessBlock);
    }
    for (; begin < size; begin += kLoudnessBlock) {
        const std::size_t end = std::min(begin + kLoudnessBlock, size);
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            const double v = static_cast<double>(x[i]);
            sum = sum + v * v;
        }
        count_block(sum, end - begin);
    }
    // A silent stem keeps its level rather than being divided by zero.
    if (counted == 0) return;
    const float level = static_cast<float>(std::sqrt(counted_sum / static_cast<double>(counted)));
    const float gain = math::exp10(target_db / 20.0f) / level;
    for (float& v : buffer) v = v * gain;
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
    std::vector<float> wet = reverb(m.send, m.sample_rate, style_id);
    filter_stem(wet, m.sample_rate, kReturnLowCut, kReturnHighCut);
    std::vector<float>& music = m.stems[kMusic];
    const std::size_t n = std::min(music.size(), wet.size());
    for (std::size_t i = 0; i < n; ++i) music[i] = music[i] + wet[i] * kReturnLevel;
}

void process_stems(Mixer& m, std::string_view style_id, float stereo_width) {
    const ChainSettings c = settings_for(style_id);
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
    duck(m.kick_frames, c.duck_depth, m.stems[kMusic], m.stems[kVoice], m.frames, m.sample_rate);
    const float width = stereo_width + kWidthOffset;
    widen(m.stems[kMusic], width);
    widen(m.stems[kVoice], width);
    for (std::size_t s = 0; s < kStemCount; ++s) fade_edges(m.stems[s], m.frames, m.sample_rate);
    for (std::vector<float>& stem : m.stems) math::flush_subnormals(stem);
}

}  // namespace daxen
