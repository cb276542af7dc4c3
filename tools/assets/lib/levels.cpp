// Levels of one recording: peak, RMS, DC, its opening and closing, clipped flat tops.
#include "levels.hpp"

#include <algorithm>
#include <cmath>

namespace daxen {

// Reduces a recording to a few linear figures in one call: whole-length sums first, then peaks of
// the two end windows, then the flat-top search, which needs the finished peak. Decibels are left
// to the caller.
double amplitude_db(double amplitude) {
    return amplitude > 1e-10 ? 20.0 * std::log10(amplitude) : -200.0;
}

RecordingLevels measure_levels(std::span<const float> samples, double rate) {
    RecordingLevels out;
    if (samples.empty()) return out;
    double sum = 0.0;
    double squares = 0.0;
    for (const float s : samples) {
        out.peak = std::max(out.peak, static_cast<double>(std::abs(s)));
        sum += s;
        squares += static_cast<double>(s) * s;
    }
    const auto n = static_cast<double>(samples.size());
    out.rms = std::sqrt(squares / n);
    out.dc = sum / n;
    out.first = std::abs(samples.front());

    // Seconds to frames, at least one and at most the whole recording: 0.5 ms at 44100 Hz is
    // 22.05, so 22 frames.
    const auto window = [&](double seconds) {
        return std::clamp<std::size_t>(static_cast<std::size_t>(std::lround(seconds * rate)), 1,
                                       samples.size());
    };
    for (const float s : samples.first(window(kOpeningSeconds)))
        out.opening = std::max(out.opening, static_cast<double>(std::abs(s)));
    for (const float s : samples.last(window(kClosingSeconds)))
        out.closing = std::max(out.closing, static_cast<double>(std::abs(s)));

    const double high = 0.9 * out.peak;
    std::size_t run = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool loud = std::abs(samples[i]) > high;
        // A quiet sample resets the run and a different loud one restarts it at 1. With a peak of
        // 0.95, the samples 0.95, 0.95, 0.95, 0.5 give 1, 2, 3, 0.
        run = !loud ? 0 : (i > 0 && run > 0 && samples[i] == samples[i - 1]) ? run + 1 : 1;
        out.flat_run = std::max(out.flat_run, run);
    }
    return out;
}

}  // namespace daxen
