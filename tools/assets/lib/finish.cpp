// Finishing a source: high-pass, cut at its first sound, fades, DC removal, level.
#include "finish.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "checks.hpp"
#include "levels.hpp"

namespace daxen {
namespace {

double db_to_amplitude(double db) {
    return std::pow(10.0, db / 20.0);
}

struct Biquad {
    double b0, b1, b2, a1, a2;  // normalised by a0

    void run(std::vector<double>& x) const {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : x) {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
};

Biquad butterworth_highpass(double rate, double hz) {
    const double w0 = 2.0 * std::numbers::pi * hz / rate;
    const double alpha = std::sin(w0) / std::numbers::sqrt2;  // sin(w0) / (2 Q), Q = 1/sqrt(2)
    const double c = std::cos(w0);
    const double a0 = 1.0 + alpha;
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}

// Raised-cosine fade-in over `length` frames, starting from zero; 1 past its end.
double fade_in_gain(std::size_t i, std::size_t length) {
    if (i >= length) return 1.0;
    const double s =
        std::sin(0.5 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length));
    return s * s;
}

}  // namespace

std::size_t first_sound(std::span<const double> samples, double threshold) {
    const auto it = std::find_if(samples.begin(), samples.end(),
                                 [&](double s) { return std::abs(s) >= threshold; });
    return static_cast<std::size_t>(it - samples.begin());
}

void zero_phase_highpass(std::vector<double>& samples, double rate, double hz) {
    const auto pad = static_cast<std::size_t>(rate);
    std::vector<double> padded(samples.size() + 2 * pad, 0.0);
    std::copy(samples.begin(), samples.end(), padded.begin() + static_cast<std::ptrdiff_t>(pad));
    const Biquad filter = butterworth_highpass(rate, hz);
    filter.run(padded);
    std::reverse(padded.begin(), padded.end());
    filter.run(padded);
    std::reverse(padded.begin(), padded.end());
    std::copy_n(padded.begin() + static_cast<std::ptrdiff_t>(pad), samples.size(), samples.begin());
}

std::vector<float> finish_recording(std::span<const float> source, double rate,
                                    const FinishSettings& settings) {
    const std::size_t n = settings.frames;
    std::vector<double> levelled(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) levelled[i] = source[i] * settings.gain;

    // The start is found on the source as it stands: the high-pass rings a little ahead of
    // every onset, and that ringing is not the sound.
    const std::size_t start = first_sound(levelled, db_to_amplitude(kSoundFloorDb));
    if (settings.highpass_hz > 0.0) zero_phase_highpass(levelled, rate, settings.highpass_hz);

    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n && start + i < levelled.size(); ++i) out[i] = levelled[start + i];

    // A sound that rises from the floor past -40 dBFS within 0.5 ms starts as a step (a
    // one-shot that begins mid-waveform, a sound-font sample without an attack) and gets a
    // fade-in; slower attacks are left as they are.
    const auto opening_frames = std::min(n, static_cast<std::size_t>(kOpeningSeconds * rate));
    const auto faded_opening = [&](std::size_t length) {
        double peak = 0.0;
        for (std::size_t i = 0; i < opening_frames; ++i)
            peak = std::max(peak, std::abs(out[i]) * fade_in_gain(i, length));
        return peak;
    };
    if (faded_opening(0) > db_to_amplitude(kFirstSampleDb)) {
        // The longest fade up to the limit that still lets the sound reach the floor within
        // 0.5 ms (with 1 dB to spare for the dither): a fade must not become a lead-in.
        auto length = std::min(n, static_cast<std::size_t>(settings.fade_in_seconds * rate));
        while (length > 1 && faded_opening(length) < db_to_amplitude(kSoundFloorDb + 1.0)) --length;
        for (std::size_t i = 0; i < length; ++i) out[i] *= fade_in_gain(i, length);
    }

    const auto quiet = std::min(n, static_cast<std::size_t>(std::ceil(kClosingSeconds * rate)));
    const std::size_t fade_end = n - quiet;
    const auto fade =
        std::min(fade_end, static_cast<std::size_t>(settings.fade_out_seconds * rate));
    for (std::size_t j = 0; j < fade; ++j) {
        const double c =
            std::cos(0.5 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(fade));
        out[fade_end - fade + j] *= c * c;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(fade_end), out.end(), 0.0);

    double sum = 0.0;
    double weights = 0.0;
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double s =
            std::sin(std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
        window[i] = s * s;
        sum += out[i];
        weights += window[i];
    }
    const double offset = weights > 0.0 ? sum / weights : 0.0;

    std::vector<float> finished(n);
    for (std::size_t i = 0; i < n; ++i)
        finished[i] = static_cast<float>(out[i] - offset * window[i]);
    return finished;
}

}  // namespace daxen
