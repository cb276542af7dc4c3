// Small in-code banks, mixers and signal measurements shared by the render tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "bank.hpp"
#include "compose/rng.hpp"
#include "compose/score_writer.hpp"
#include "render/mixer.hpp"
#include "render/score_render.hpp"

namespace daxen::test {

// A bank assembled slice by slice; each added slice becomes one manifest entry.
struct FixtureBank {
    Bank bank;

    const SampleEntry& add(const std::string& name, float pitch, const std::vector<float>& audio) {
        const std::uint64_t start = bank.samples.size();
        bank.samples.insert(bank.samples.end(), audio.begin(), audio.end());
        bank.entries.push_back(SampleEntry{name, start, audio.size(), pitch});
        return bank.entries.back();
    }
};

inline std::vector<float> sine(double hz, double rate, std::size_t length, double amplitude = 0.5) {
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return out;
}

// The same signal on both channels of an interleaved buffer.
inline std::vector<float> stereo(const std::vector<float>& mono) {
    std::vector<float> out(2 * mono.size());
    for (std::size_t f = 0; f < mono.size(); ++f) out[2 * f] = out[2 * f + 1] = mono[f];
    return out;
}

inline double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline Mixer make_mixer(const Bank& bank, std::uint64_t frames, float rate) {
    return Mixer(bank, frames, rate);
}

// A score writer at 120 BPM, straight, with a fixed random stream.
inline ScoreWriter make_writer(const Bank& bank, std::uint64_t frames, float rate) {
    return ScoreWriter(bank, frames, rate, Rng{12345u}, 0.5f, 0.5f);
}

// The voices a writer recorded, rendered in score order into a fresh Mixer.
inline Mixer rendered(const ScoreWriter& w) {
    Mixer m(*w.bank, w.frames, w.sample_rate);
    render_events(m, w.score.events);
    return m;
}

// Every second value of an interleaved buffer, starting at `channel`.
inline std::vector<float> channel_of(std::span<const float> stereo, std::size_t channel) {
    std::vector<float> out(stereo.size() / 2);
    for (std::size_t f = 0; f < out.size(); ++f) out[f] = stereo[2 * f + channel];
    return out;
}

// Frequency of a steady tone from its rising zero crossings, interpolated between samples,
// measured over [begin, end).
inline double measured_hz(std::span<const float> x, std::size_t begin, std::size_t end,
                          double rate) {
    double first = -1.0;
    double last = -1.0;
    int cycles = -1;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double frac = x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            const double at = static_cast<double>(i - 1) + frac;
            if (first < 0.0) first = at;
            last = at;
            ++cycles;
        }
    }
    if (cycles < 1) return 0.0;
    return rate * cycles / (last - first);
}

inline double cents(double hz, double reference_hz) {
    return 1200.0 * std::log2(hz / reference_hz);
}

inline std::size_t first_nonzero(std::span<const float> x) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != 0.0f) return i;
    }
    return x.size();
}

}  // namespace daxen::test
