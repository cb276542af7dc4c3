// Levels of one recording that say whether it starts, ends and sits cleanly.
#pragma once

#include <cstddef>
#include <span>

namespace daxen {

// Amplitude relative to full scale (1.0) in dB; -inf dB is returned as -200.
double amplitude_db(double amplitude);

struct RecordingLevels {
    double peak = 0.0;     // largest magnitude
    double rms = 0.0;      // root mean square over the whole recording
    double dc = 0.0;       // mean, signed
    double first = 0.0;    // magnitude of the first sample
    double opening = 0.0;  // largest magnitude within the opening window
    double closing = 0.0;  // largest magnitude within the closing window
    // The longest run of equal consecutive samples whose magnitude is above 90 % of the
    // peak: a flat top left by clipping.
    std::size_t flat_run = 0;
};

inline constexpr double kOpeningSeconds = 0.0005;
inline constexpr double kClosingSeconds = 0.010;

RecordingLevels measure_levels(std::span<const float> samples, double rate);

}  // namespace daxen
