// Pitch search around an intended note: harmonic sum for tones, principal partial for drums.
#include "pitch.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "fft.hpp"

namespace daxen {
namespace {

// Measures pitch close to an expected note from one windowed spectrum of the sound. For tones, a
// coarse scan in one-cent steps picks the fundamental whose harmonics are strongest, then the
// refined peaks near its multiples are averaged into the result. For drums, the strongest peak in
// the search range is refined and used alone. Both paths share the spectrum and the peak
// refinement, and return empty when no usable peak exists.
constexpr double kSkipSeconds = 0.05;
constexpr double kWindowSeconds = 1.0;
constexpr std::size_t kMinWindow = 1024;
// Padding narrows the bin spacing. One second at 32000 Hz needs at least 128000 points, so the
// transform takes 131072 and bins lie about 0.244 Hz apart.
constexpr int kZeroPadding = 4;
constexpr int kMaxHarmonics = 16;
constexpr double kMaxPartialHz = 6000.0;
constexpr int kSearchCents = 100;
constexpr double kPeakToleranceCents = 30.0;
constexpr double kPartialFloor = 0.003;  // about -50 dB below the strongest partial

double note_to_hz(double note) {
    // Note 69 gives 440 Hz and note 57, an octave lower, 220 Hz.
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}
double hz_to_note(double hz) {
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}

struct Spectrum {
    std::vector<double> magnitude;  // bins 0 .. size/2
    double bin_hz = 0.0;

    // Interpolates linearly between the two bins around hz, which must not be negative. With bins
    // 0.5 Hz apart, 100.2 Hz falls at 200.4 and mixes 60% of bin 200 with 40% of bin 201.
    // Frequencies without a right-hand bin read as zero.
    double at(double hz) const {
        const double pos = hz / bin_hz;
        const auto i = static_cast<std::size_t>(pos);
        if (i + 1 >= magnitude.size()) return 0.0;
        const double frac = pos - static_cast<double>(i);
        return magnitude[i] * (1.0 - frac) + magnitude[i + 1] * frac;
    }
};

// Hann-windowed, zero-padded magnitude spectrum of the analysis window.
Spectrum analysis_spectrum(std::span<const float> samples, double rate) {
    // Leaves out the onset, but at most a quarter of a short sound: at 32000 Hz the skip is 1600
    // samples, yet 1000 for a sound of 4000.
    const auto skip = std::min(static_cast<std::size_t>(kSkipSeconds * rate), samples.size() / 4);
    const std::size_t count =
        std::min(samples.size() - skip, static_cast<std::size_t>(kWindowSeconds * rate));
    const auto window = samples.subspan(skip, count);

    // A constant offset would otherwise spread into the low bins through the window.
    double mean = 0.0;
    for (float v : window) mean += v;
    mean /= static_cast<double>(count);

    std::size_t size = 1;
    while (size < count * kZeroPadding) size <<= 1;
    std::vector<std::complex<double>> data(size);
    for (std::size_t i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                 static_cast<double>(count));
        data[i] = (window[i] - mean) * hann;
    }
    fft_in_place(data);

    Spectrum spectrum;
    spectrum.bin_hz = rate / static_cast<double>(size);
    // The input is real, so the upper half of the transform mirrors the lower and can be dropped.
    spectrum.magnitude.resize(size / 2 + 1);
    for (std::size_t i = 0; i < spectrum.magnitude.size(); ++i)
        spectrum.magnitude[i] = std::abs(data[i]);
    return spectrum;
}

int harmonic_count(double f0, double rate) {
    // The 0.45 factor keeps partials below half the sample rate. At 32000 Hz the top is 6000, so
    // 440 Hz gets 13 harmonics, 100 Hz is capped at 16, and a fundamental above the top still gets
    // one.
    const double top = std::min(kMaxPartialHz, 0.45 * rate);
    return std::clamp(static_cast<int>(top / f0), 1, kMaxHarmonics);
}

// The candidate within the search range whose harmonics, weighted 1/k, carry the most energy.
double coarse_f0(const Spectrum& spectrum, double note, double rate) {
    double best_f0 = note_to_hz(note);
    // Starting below zero lets the first candidate win even on silence, where every score is 0;
    // the later peak search then finds nothing.
    double best_score = -1.0;
    for (int cents = -kSearchCents; cents <= kSearchCents; ++cents) {
        const double f0 = note_to_hz(note + cents / 100.0);
        double score = 0.0;
        const int harmonics = harmonic_count(f0, rate);
        for (int k = 1; k <= harmonics; ++k) score += spectrum.at(k * f0) / k;
        if (score > best_score) {
            best_score = score;
            best_f0 = f0;
        }
    }
    return best_f0;
}

struct Partial {
    double hz = 0.0;
    double amplitude = 0.0;
};

// The spectral peak nearest `hz` (within the tolerance), refined by a parabola through the
// log magnitudes of the top bin and its neighbours. Empty when there is no interior peak.
std::optional<Partial> find_partial(const Spectrum& spectrum, double hz) {
    const double ratio = std::exp2(kPeakToleranceCents / 1200.0);
    // Thirty cents at 440 Hz is about 7.7 Hz. At low frequencies or with wide bins that could be
    // less than a bin, so the reach is at least two bins.
    const double reach = std::max(2.0 * spectrum.bin_hz, hz * (ratio - 1.0));
    // Starting at bin 1 and stopping one short of the final bin guarantees that the peak has both
    // neighbours in the array.
    const auto first = static_cast<std::size_t>(std::max(1.0, (hz - reach) / spectrum.bin_hz));
    const auto last = std::min(static_cast<std::size_t>((hz + reach) / spectrum.bin_hz) + 1,
                               spectrum.magnitude.size() - 2);
    if (first >= last) return std::nullopt;

    const auto& mag = spectrum.magnitude;
    std::size_t top = first;
    // The strongest bin in the range wins, however far it lies from hz; a tie keeps the lower one.
    for (std::size_t i = first; i <= last; ++i)
        if (mag[i] > mag[top]) top = i;
    // A maximum at the edge may be the flank of a peak outside the range. The zero tests here and
    // below protect the logarithms.
    if (top == first || top == last || mag[top] <= 0.0) return std::nullopt;
    if (mag[top - 1] <= 0.0 || mag[top + 1] <= 0.0) return std::nullopt;

    const double a = std::log(mag[top - 1]);
    const double b = std::log(mag[top]);
    const double c = std::log(mag[top + 1]);
    const double curve = a - 2.0 * b + c;
    // The offset is in bins and stays within half a bin, since neither neighbour exceeds the top.
    // Logs 0, 2, 1 give a curve of -3 and an offset of 1/6 towards the larger neighbour. A flat
    // top has no curvature and keeps the bin centre.
    const double offset = curve < 0.0 ? 0.5 * (a - c) / curve : 0.0;
    return Partial{(static_cast<double>(top) + offset) * spectrum.bin_hz,
                   std::exp(b - 0.25 * (a - c) * offset)};
}

}  // namespace

std::optional<double> measure_strike_pitch(std::span<const float> samples, double rate,
                                           double note) {
    // Written in negated form so that a NaN rate is refused too.
    if (!(rate > 0.0) || samples.size() < 2 * kMinWindow) return std::nullopt;
    const Spectrum spectrum = analysis_spectrum(samples, rate);
    const double low = note_to_hz(note - kSearchCents / 100.0) / spectrum.bin_hz;
    const double high = note_to_hz(note + kSearchCents / 100.0) / spectrum.bin_hz;
    // Rounding up here and down below keeps both ends inside the search range.
    const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(low)));
    const auto last = std::min(static_cast<std::size_t>(high), spectrum.magnitude.size() - 2);
    if (first >= last) return std::nullopt;
    std::size_t top = first;
    for (std::size_t i = first; i <= last; ++i)
        if (spectrum.magnitude[i] > spectrum.magnitude[top]) top = i;
    // The strongest bin in range must be a real peak, not the slope of one outside it.
    if (top == first || top == last) return std::nullopt;
    // Searches again around the chosen bin with the narrower tolerance, which can still come back
    // empty.
    const auto partial = find_partial(spectrum, static_cast<double>(top) * spectrum.bin_hz);
    if (!partial) return std::nullopt;
    return hz_to_note(partial->hz);
}

std::optional<double> measure_pitch(std::span<const float> samples, double rate, double note) {
    if (!(rate > 0.0) || samples.size() < 2 * kMinWindow) return std::nullopt;
    const Spectrum spectrum = analysis_spectrum(samples, rate);
    const double f0 = coarse_f0(spectrum, note, rate);

    // Each partial found near k * f0 votes for f0 = frequency / k, weighted by its amplitude.
    std::vector<std::pair<int, Partial>> partials;
    double strongest = 0.0;
    const int harmonics = harmonic_count(f0, rate);
    for (int k = 1; k <= harmonics; ++k) {
        if (auto partial = find_partial(spectrum, k * f0)) {
            partials.emplace_back(k, *partial);
            strongest = std::max(strongest, partial->amplitude);
        }
    }
    double weighted = 0.0;
    double weights = 0.0;
    for (const auto& [k, partial] : partials) {
        // The floor is relative to the strongest partial, known only once all have been collected,
        // hence the second pass.
        if (partial.amplitude < kPartialFloor * strongest) continue;
        // Partials at 440 Hz with amplitude 1 and at 882 Hz with amplitude 0.5 vote 440 and 441,
        // giving 660.5 / 1.5, or about 440.33 Hz.
        weighted += partial.amplitude * partial.hz / k;
        weights += partial.amplitude;
    }
    // With no partials found the weights stay zero, and dividing by them would yield NaN.
    if (!(weights > 0.0)) return std::nullopt;
    return hz_to_note(weighted / weights);
}

}  // namespace daxen
