// The per-stem finishing chain: tone shaping, loudness, ducking under the kick, width, edge fades.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "math/kernels.hpp"
#include "numeric.hpp"
#include "render/buffers.hpp"
#include "render/chain_settings.hpp"
#include "render/effects.hpp"
#include "render/filter_bank.hpp"
#include "render/lanes.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {

namespace {

// Runs `stage` over a buffer a part at a time, asking `stop` before each part. Parts are
// whole frames and a multiple of four values, so a stage that treats every frame (or every
// value, four at a time) on its own gives the same result as over the whole buffer.
template <typename Stage>
void in_parts(std::span<float> buffer, const StopCheck& stop, Stage&& stage) {
    constexpr std::size_t kPart = 2 * kStopCheckFrames;  // values
    for (std::size_t at = 0; at < buffer.size(); at += kPart) {
        stop();
        stage(buffer.subspan(at, std::min(kPart, buffer.size() - at)));
    }
}

}  // namespace

void saturate(std::span<float> buffer, float drive) {
    stem_kernels().saturate(buffer.data(), buffer.size(), drive,
                            math::pow_minus_three_quarters(drive));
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
    return math::exp10(target_db / 20.0f) / level;
}

double block_square_sum(std::span<const float> block) {
    double sum = 0.0;
    for (const float x : block) {
        const double v = static_cast<double>(x);
        sum = sum + v * v;
    }
    return sum;
}

void normalize_loudness(std::span<float> buffer, float target_db, const StopCheck& stop) {
    // Each block's sum runs in order over its own values; whole blocks are summed side by side
    // in vector lanes so that their additions overlap, a group of blocks between two questions.
    const std::size_t size = buffer.size();
    const std::size_t whole = size / kLoudnessBlock;
    std::vector<double> block_sums(whole + (size % kLoudnessBlock != 0 ? 1 : 0));
    const StemKernels& k = stem_kernels();
    // Sixteen blocks (about 70000 frames, some 30 microseconds) fill two groups of the widest
    // target's lanes; fewer leave its additions waiting on one another.
    constexpr std::size_t kGroup = 16;  // blocks
    for (std::size_t b = 0; b < whole; b += kGroup) {
        stop();
        k.square_sums(buffer.data() + b * kLoudnessBlock, kLoudnessBlock,
                      std::min(kGroup, whole - b), block_sums.data() + b);
    }
    if (whole < block_sums.size()) {
        block_sums[whole] = block_square_sum(buffer.subspan(whole * kLoudnessBlock));
    }
    const std::optional<float> gain = loudness_gain(block_sums, size, target_db);
    if (!gain) return;
    in_parts(buffer, stop,
             [&](std::span<float> part) { k.scale(part.data(), part.size(), *gain); });
}

void duck(std::span<const std::uint64_t> kick_frames, float depth, std::span<float> music,
          std::span<float> voice, std::uint64_t frames, float sample_rate, const StopCheck& stop,
          BufferStore* store) {
    if (frames == 0) return;
    std::vector<float> envelope = filled_buffer(frames, 1.0f, stop, store);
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
        for (std::uint64_t f = 0; f < n; f += kStopCheckFrames) {
            stop();
            stem_kernels().duck(stem.data() + 2 * f, envelope.data() + f,
                                std::min<std::uint64_t>(kStopCheckFrames, n - f));
        }
    }
    if (store != nullptr) store->give(std::move(envelope));
}

void widen(std::span<float> buffer, float factor) {
    stem_kernels().widen(buffer.data(), buffer.size() / 2, factor);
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
    reverb_in_place(wet, m.sample_rate, style_id, m.stop);
    filter_stem(wet, m.sample_rate, kReturnLowCut, kReturnHighCut, m.stop);
    m.stop();
    std::vector<float>& music = m.stems[kMusic];
    const std::size_t n = std::min(music.size(), wet.size());
    // Four values at a time in vector lanes, each lane the scalar expression.
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Lanes sum = load_lanes(music.data() + i) + load_lanes(wet.data() + i) * kReturnLevel;
        store_lanes(music.data() + i, sum);
    }
    for (; i < n; ++i) music[i] = music[i] + wet[i] * kReturnLevel;
    release_send(m);
}

void process_stems(Mixer& m, std::string_view style_id, float stereo_width,
                   std::span<const std::uint64_t> kick_frames) {
    const ChainSettings c = chain_settings(style_id);
    // The four tone filters are independent of each other, so they run in one pass.
    std::array<StemCut, kStemCount> cuts;
    for (std::size_t s = 0; s < kStemCount; ++s) {
        cuts[s] = {m.stems[s], c.tone[s].low_cut, c.tone[s].high_cut};
    }
    m.stop();
    filter_stems(cuts, m.sample_rate, m.stop);
    for (std::size_t s = 0; s < kStemCount; ++s) {
        const float drive = c.tone[s].drive;
        if (drive > 0.0f) {
            in_parts(m.stems[s], m.stop, [drive](std::span<float> part) { saturate(part, drive); });
        }
    }
    for (std::size_t s = 0; s < kStemCount; ++s) {
        normalize_loudness(m.stems[s], c.loudness_db[s], m.stop);
    }
    duck(kick_frames, c.duck_depth, m.stems[kMusic], m.stems[kVoice], m.frames, m.sample_rate,
         m.stop, m.store);
    const float width = stereo_width + kWidthOffset;
    for (const std::size_t s : {kMusic, kVoice}) {
        in_parts(m.stems[s], m.stop, [width](std::span<float> part) { widen(part, width); });
    }
    m.stop();
    for (std::size_t s = 0; s < kStemCount; ++s) fade_edges(m.stems[s], m.frames, m.sample_rate);
    for (std::vector<float>& stem : m.stems) {
        stem_kernels().flush_subnormals(stem.data(), stem.size());
    }
}

}  // namespace daxen
