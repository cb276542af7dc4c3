// Onset ticks in a mix: short bursts above 5 kHz that stand out of their surroundings.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace daxen {

struct TickReport {
    double worst_db = 0.0;       // the largest rise of a tick over its surroundings
    double worst_seconds = 0.0;  // where it is
    std::size_t above_10db = 0;  // ticks (at least 30 ms apart) rising more than 10 dB
};

// Measures interleaved stereo audio. Above 5 kHz (a zero-phase high-pass), the energy of
// each 1 ms window is compared with that of its ±30 ms surroundings (the 4 ms around the
// window left out); windows quieter than -70 dBFS are not ticks. One sample step after
// silence, the click of a recording that starts mid-waveform, rises far above its
// surroundings; a struck attack that builds over a millisecond or more does not.
TickReport measure_ticks(std::span<const float> stereo, double rate);

// The rise (dB, 0 where there is no tick) at every frame, as `measure_ticks` finds it.
std::vector<float> tick_rises(std::span<const float> stereo, double rate);

}  // namespace daxen
