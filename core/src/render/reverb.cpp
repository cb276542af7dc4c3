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

struct Comb {
    std::vector<float> line;
    float feedback = 0.0f;
};

struct Allpass {
    std::vector<float> line;
    std::size_t index = 0;

    float step(float in) {
        const float b = line[index];
        const float v = in + kAllpassGain * b;
        line[index] = v;
        if (++index == line.size()) index = 0;
        return b - kAllpassGain * v;
    }
};

void reverb_channel(std::span<const float> send, std::span<float> out, std::size_t channel,
                    float sample_rate, ReverbSettings settings) {
    const std::uint64_t frames = send.size() / 2;
    const ReverbLayout layout = reverb_layout(sample_rate, channel);
    std::array<Comb, kReverbCombCount> combs;
    for (std::size_t k = 0; k < combs.size(); ++k) {
        const std::uint64_t d = layout.combs[k];
        combs[k].line.assign(line_length(d), 0.0f);
        combs[k].feedback =
            std::pow(10.0f, ((-3.0f * static_cast<float>(d)) / sample_rate) / settings.t60);
    }
    Allpass ap1{std::vector<float>(line_length(layout.allpass1), 0.0f)};
    Allpass ap2{std::vector<float>(line_length(layout.allpass2), 0.0f)};
    const std::uint64_t pre_delay = layout.pre_delay;

    // Comb state lives in locals for the frame loop and is not needed afterwards.
    std::array<float*, kReverbCombCount> lines{};
    std::array<std::size_t, kReverbCombCount> sizes{};
    std::array<std::size_t, kReverbCombCount> index{};
    std::array<float, kReverbCombCount> state{};
    std::array<float, kReverbCombCount> feedback{};
    for (std::size_t k = 0; k < combs.size(); ++k) {
        lines[k] = combs[k].line.data();
        sizes[k] = combs[k].line.size();
        feedback[k] = combs[k].feedback;
    }
    const float damping = settings.damping;

    for (std::uint64_t i = 0; i < frames; ++i) {
        const float x = i < pre_delay ? 0.0f : send[2 * (i - pre_delay) + channel];
        float acc = 0.0f;
        for (std::size_t k = 0; k < kReverbCombCount; ++k) {
            const float y = lines[k][index[k]];
            state[k] = state[k] + (y - state[k]) * damping;
            lines[k][index[k]] = state[k] * feedback[k] + x;
            if (++index[k] == sizes[k]) index[k] = 0;
            acc = acc + y;
        }
        acc = acc * kCombMix;
        out[2 * i + channel] = ap2.step(ap1.step(acc));
    }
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
