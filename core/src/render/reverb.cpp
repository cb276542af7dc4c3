// The send reverb: per channel a pre-delay, eight damped combs in parallel and two allpasses.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "render/effects.hpp"
#include "render/reverb_layout.hpp"

namespace daxen {

namespace {

// Topology, per channel (left first, then right, each with fresh state):
//
//   send -> pre-delay -> 8 parallel low-passed combs -> sum * 0.18 -> allpass -> allpass -> out
//
// The right channel lengthens every comb by 0.9 ms so the two channels decorrelate.
constexpr std::array<float, kReverbCombCount> kCombMs = {29.7f, 37.1f, 41.1f, 43.7f,
                                                         31.3f, 34.7f, 46.3f, 49.9f};
constexpr float kRightSpreadMs = 0.9f;
constexpr float kAllpass1Seconds = 0.0051f;
constexpr float kAllpass2Seconds = 0.0017f;
constexpr float kPreDelaySeconds = 0.018f;
constexpr float kAllpassGain = 0.6f;
constexpr float kCombMix = 0.18f;

struct ReverbSettings {
    float t60;      // seconds for a circulating signal to fall by 60 dB
    float damping;  // comb low-pass coefficient
};

ReverbSettings settings_for(std::string_view style_id) {
    if (style_id == "soul" || style_id == "orchestra" || style_id == "stadium") return {1.5f, 0.4f};
    if (style_id == "cold") return {3.2f, 0.35f};
    if (style_id == "industrial") return {0.8f, 0.6f};
    return {2.6f, 0.45f};  // "maximal", "gospel" and any other id
}

// Lengths below one frame (only at sample rates under a few hundred hertz) are held at one,
// so that every line can be indexed.
std::size_t line_length(std::uint64_t frames) {
    return static_cast<std::size_t>(std::max<std::uint64_t>(frames, 1));
}

// The comb bank's state for one channel; lines are read and written in place.
struct CombBank {
    std::array<std::vector<float>, kReverbCombCount> lines;
    std::array<std::size_t, kReverbCombCount> index{};
    std::array<float, kReverbCombCount> state{};
    std::array<float, kReverbCombCount> feedback{};
    float damping = 0.0f;

    // Adds the bank's output for `count` frames to out[0], out[2], ... (stride 2). The input is
    // x[0], x[2], ..., or silence when x is null. No line wraps inside the call.
    void run(const float* x, float* out, std::size_t count) {
        std::array<float*, kReverbCombCount> at{};
        std::array<float, kReverbCombCount> s = state;
        const std::array<float, kReverbCombCount> fb = feedback;
        const float d = damping;
        for (std::size_t k = 0; k < kReverbCombCount; ++k) at[k] = lines[k].data() + index[k];
        for (std::size_t j = 0; j < count; ++j) {
            const float in = x != nullptr ? x[2 * j] : 0.0f;
            float acc = 0.0f;
#pragma GCC unroll 8
            for (std::size_t k = 0; k < kReverbCombCount; ++k) {
                const float y = at[k][j];
                s[k] = s[k] + (y - s[k]) * d;
                at[k][j] = s[k] * fb[k] + in;
                acc = acc + y;
            }
            out[2 * j] = acc * kCombMix;
        }
        state = s;
        for (std::size_t k = 0; k < kReverbCombCount; ++k) {
            index[k] += count;
            if (index[k] == lines[k].size()) index[k] = 0;
        }
    }

    // Frames until the first line wraps.
    std::size_t run_length() const {
        std::size_t n = lines[0].size() - index[0];
        for (std::size_t k = 1; k < kReverbCombCount; ++k) {
            n = std::min(n, lines[k].size() - index[k]);
        }
        return n;
    }
};

// Runs one allpass in place over values v[0], v[2], ... (stride 2).
void allpass(std::vector<float>& line, float* v, std::size_t frames) {
    float* a = line.data();
    const std::size_t size = line.size();
    std::size_t j = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float b = a[j];
        const float w = v[2 * i] + kAllpassGain * b;
        a[j] = w;
        if (++j == size) j = 0;
        v[2 * i] = b - kAllpassGain * w;
    }
}

void reverb_channel(std::span<const float> send, std::span<float> out, std::size_t channel,
                    float sample_rate, ReverbSettings settings) {
    const std::size_t frames = send.size() / 2;
    const ReverbLayout layout = reverb_layout(sample_rate, channel);
    CombBank bank;
    for (std::size_t k = 0; k < kReverbCombCount; ++k) {
        const std::uint64_t d = layout.combs[k];
        bank.lines[k].assign(line_length(d), 0.0f);
        bank.feedback[k] =
            std::pow(10.0f, ((-3.0f * static_cast<float>(d)) / sample_rate) / settings.t60);
    }
    bank.damping = settings.damping;

    // Combs: silence while the pre-delay fills, then the delayed send. Blocks end where a line
    // wraps, so the inner loop runs without index checks.
    const std::size_t pre_delay =
        static_cast<std::size_t>(std::min<std::uint64_t>(layout.pre_delay, frames));
    float* wet = out.data() + channel;
    for (std::size_t i = 0; i < frames;) {
        const std::size_t limit = i < pre_delay ? pre_delay : frames;
        const std::size_t count = std::min(bank.run_length(), limit - i);
        const float* x = i < pre_delay ? nullptr : send.data() + 2 * (i - pre_delay) + channel;
        bank.run(x, wet + 2 * i, count);
        i += count;
    }

    std::vector<float> ap1(line_length(layout.allpass1), 0.0f);
    std::vector<float> ap2(line_length(layout.allpass2), 0.0f);
    allpass(ap1, wet, frames);
    allpass(ap2, wet, frames);
}

}  // namespace

ReverbLayout reverb_layout(float sample_rate, std::size_t channel) {
    ReverbLayout layout{};
    for (std::size_t k = 0; k < kReverbCombCount; ++k) {
        const float ms = kCombMs[k] + kRightSpreadMs * static_cast<float>(channel);
        layout.combs[k] = to_count(ms * sample_rate / 1000.0f);
    }
    layout.allpass1 = to_count(kAllpass1Seconds * sample_rate);
    layout.allpass2 = to_count(kAllpass2Seconds * sample_rate);
    layout.pre_delay = to_count(kPreDelaySeconds * sample_rate);
    return layout;
}

std::vector<float> reverb(std::span<const float> send, float sample_rate,
                          std::string_view style_id) {
    const ReverbSettings settings = settings_for(style_id);
    std::vector<float> out(send.size(), 0.0f);
    reverb_channel(send, out, 0, sample_rate, settings);
    reverb_channel(send, out, 1, sample_rate, settings);
    return out;
}

}  // namespace daxen
