// The pitch estimator on synthetic tones: one-cent accuracy, and the octave the ear hears.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "pitch.hpp"

namespace daxen {
namespace {

constexpr double kRate = 32000.0;

double note_to_hz(double note) {
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

struct Partial {
    double ratio;  // frequency as a multiple of the tone's pitch
    double amplitude;
};

// A sum of partials with an exponential decay and a little deterministic noise.
std::vector<float> tone(double note, const std::vector<Partial>& partials, double seconds,
                        double decay_per_second = 0.0) {
    const double f0 = note_to_hz(note);
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const Partial& p : partials)
            v += p.amplitude * std::sin(2.0 * std::numbers::pi * f0 * p.ratio * t);
        noise = noise * 1664525u + 1013904223u;
        const double dither = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 1e-3;
        out[i] = static_cast<float>(0.3 * v * std::exp(-decay_per_second * t) + dither);
    }
    return out;
}

std::vector<Partial> harmonics(int first, int last, double rolloff) {
    std::vector<Partial> out;
    for (int k = first; k <= last; ++k) out.push_back({double(k), std::pow(k, -rolloff)});
    return out;
}

TEST(MeasurePitch, IsWithinOneCentOnSyntheticTones) {
    struct Case {
        const char* what;
        double note;
        std::vector<Partial> partials;
        double seconds;
        double decay;
    };
    // A sub-octave rank: the full series an octave below, louder than the pitch itself.
    std::vector<Partial> sub_octave = harmonics(1, 8, 1.0);
    for (int k = 1; k <= 8; ++k) sub_octave.push_back({0.5 * (2 * k - 1), 1.2 / k});
    const std::vector<Case> cases = {
        {"pure sine", 69.0, {{1.0, 1.0}}, 1.0, 0.0},
        {"bright low tone", 36.37, harmonics(1, 30, 1.0), 1.5, 0.0},
        {"missing fundamental", 43.21, harmonics(2, 9, 0.5), 1.0, 0.0},
        {"sub-octave organ", 42.02, sub_octave, 2.0, 0.0},
        {"decaying high pluck", 83.37, harmonics(1, 5, 1.5), 0.5, 6.0},
        {"short pizzicato", 58.95, harmonics(1, 12, 1.0), 0.45, 8.0},
    };
    for (const Case& c : cases) {
        const std::vector<float> samples = tone(c.note, c.partials, c.seconds, c.decay);
        // Searched from a note that is itself off by 40 cents, as a detuned recording is.
        for (const double offset : {-0.4, 0.0, 0.4}) {
            const auto pitch = measure_pitch(samples, kRate, c.note + offset);
            ASSERT_TRUE(pitch.has_value()) << c.what;
            EXPECT_NEAR(*pitch, c.note, 0.01) << c.what << ", searched from " << c.note + offset;
        }
    }
}

TEST(MeasureStrikePitch, FindsTheTimpaniPrincipalWhereTheHarmonicSumDoesNot) {
    // A kettle drum's membrane modes relative to its principal tone, the (0,1) thud included;
    // the overtones lie near, not on, 1.5, 2, 2.5 and 3 times it.
    const std::vector<Partial> membrane = {{0.62, 0.8},  {1.0, 1.0},  {1.504, 0.7}, {1.742, 0.25},
                                           {1.981, 0.5}, {2.44, 0.3}, {2.944, 0.2}};
    for (const double note : {34.5, 37.3, 41.6}) {
        const std::vector<float> samples = tone(note, membrane, 1.2, 2.5);
        for (const double offset : {-0.4, 0.0, 0.4}) {
            const auto pitch = measure_strike_pitch(samples, kRate, note + offset);
            ASSERT_TRUE(pitch.has_value()) << note;
            EXPECT_NEAR(*pitch, note, 0.01) << note << ", searched from " << note + offset;
        }
        // Why the drum gets its own method: the mistuned overtones pull a harmonic sum flat.
        const auto harmonic = measure_pitch(samples, kRate, note);
        ASSERT_TRUE(harmonic.has_value());
        EXPECT_GT(std::abs(*harmonic - note), 0.05) << note;
    }
    EXPECT_FALSE(measure_strike_pitch(std::vector<float>(32000, 0.0f), kRate, 40.0).has_value());
}

TEST(MeasurePitch, StaysWithinASemitoneOfTheIntendedNote) {
    // A fifth above what is asked for: the answer may be poor but never leaves the range.
    const std::vector<float> samples = tone(67.0, harmonics(1, 10, 1.0), 1.0);
    const auto pitch = measure_pitch(samples, kRate, 60.0);
    ASSERT_TRUE(pitch.has_value());
    EXPECT_LE(std::abs(*pitch - 60.0), 1.3);
}

TEST(MeasurePitch, FindsNothingInSilenceOrTooShortAWindow) {
    EXPECT_FALSE(measure_pitch(std::vector<float>(32000, 0.0f), kRate, 60.0).has_value());
    EXPECT_FALSE(measure_pitch(tone(60.0, {{1.0, 1.0}}, 0.02), kRate, 60.0).has_value());
    EXPECT_FALSE(measure_pitch(tone(60.0, {{1.0, 1.0}}, 1.0), 0.0, 60.0).has_value());
}

}  // namespace
}  // namespace daxen
