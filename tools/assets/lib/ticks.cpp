// Onset tick measurement: high-passed energy of a 1 ms window against its surroundings.
#include "ticks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "finish.hpp"

namespace daxen {

// Finds short bright bursts by comparing high-passed energy near each frame with the energy
// further out on both sides. Running totals make each comparison cost the same whatever the window
// length. tick_rises gives the rise per frame, and measure_ticks condenses that curve into the
// worst rise and a count.
std::vector<float> tick_rises(std::span<const float> stereo, double rate) {
    const std::size_t frames = stereo.size() / 2;
    std::vector<double> energy(frames, 0.0);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        std::vector<double> high(frames);
        for (std::size_t i = 0; i < frames; ++i) high[i] = stereo[2 * i + channel];
        zero_phase_highpass(high, rate, 5000.0);
        // Energies are added, not samples, so opposite signals in the two channels cannot cancel.
        for (std::size_t i = 0; i < frames; ++i) energy[i] += high[i] * high[i];
    }
    // total[i] holds the energy of the first i frames, so a range is one subtraction.
    std::vector<double> total(frames + 1, 0.0);
    for (std::size_t i = 0; i < frames; ++i) total[i + 1] = total[i] + energy[i];
    const auto sum = [&](std::size_t from, std::size_t to) {  // over [from, to), clamped
        to = std::min(to, frames);
        from = std::min(from, to);
        return total[to] - total[from];
    };
    const auto span_of = [&](double seconds) {
        return static_cast<std::size_t>(std::lround(seconds * rate));
    };
    // Half the inner window: at 48000 Hz, 24 frames each side, with a gap of 96 and a reach of
    // 1440.
    const std::size_t core = std::max<std::size_t>(1, span_of(0.0005));
    const std::size_t gap = span_of(0.002);
    const std::size_t reach = span_of(0.030);
    // Energy is a power, hence the division by 10, not 20.
    const double floor = std::pow(10.0, -70.0 / 10.0);

    std::vector<float> rises(frames, 0.0f);
    // Frames without full surroundings on both sides keep a rise of 0, and i - reach cannot wrap
    // below zero.
    for (std::size_t i = reach; i + reach < frames; ++i) {
        const double inner = sum(i - core, i + core) / static_cast<double>(2 * core);
        if (inner < floor) continue;
        const double outer = (sum(i - reach, i - gap) + sum(i + gap, i + reach)) /
                             static_cast<double>(2 * (reach - gap));
        // The tiny lower bound avoids dividing by zero after digital silence. An inner mean of
        // 1e-5 over an outer 1e-7 gives 20 dB.
        rises[i] =
            static_cast<float>(std::max(0.0, 10.0 * std::log10(inner / std::max(outer, 1e-20))));
    }
    return rises;
}

TickReport measure_ticks(std::span<const float> stereo, double rate) {
    const std::vector<float> rises = tick_rises(stereo, rate);
    TickReport report;
    double last_counted = -1.0;
    for (std::size_t i = 0; i < rises.size(); ++i) {
        const double seconds = static_cast<double>(i) / rate;
        if (rises[i] > report.worst_db) {
            report.worst_db = rises[i];
            report.worst_seconds = seconds;
        }
        // One burst lifts many neighbouring frames, so after a count the next 30 ms are passed
        // over. The negative start value means nothing is counted yet.
        if (rises[i] > 10.0f && (last_counted < 0.0 || seconds - last_counted >= 0.030)) {
            ++report.above_10db;
            last_counted = seconds;
        }
    }
    return report;
}

}  // namespace daxen
