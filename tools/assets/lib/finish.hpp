// Finishing one source into a bank recording: DC out, true start, clean ends, final level.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace daxen {

struct FinishSettings {
    std::size_t frames = 0;         // exact length of the recording
    double gain = 1.0;              // linear gain from the source to the bank's level
    double fade_in_seconds = 0.0;   // used only where the sound starts nearly as a step
    double fade_out_seconds = 0.0;  // closing fade, ending where the quiet tail starts
    double highpass_hz = 0.0;       // zero-phase high-pass corner; 0 for none
};

// The recording starts at the source's first sample at or above the sound floor (-60 dBFS
// after the gain). Where the sound passes -40 dBFS within 0.5 ms of that sample (a one-shot
// that begins mid-waveform, an attack that is nearly a step), a raised-cosine fade-in of
// at most `fade_in_seconds` starts it from zero (shorter where a longer one would keep the
// sound below -60 dBFS for the first 0.5 ms). The last
// 10 ms are silent and the closing fade ends where they begin. DC goes in two steps: the
// optional zero-phase high-pass (run forward and backward, so it shifts no attack) on the
// whole source, then, on the cut recording, the subtraction of the one Hann-shaped offset
// that brings the mean to zero without moving either end.
std::vector<float> finish_recording(std::span<const float> source, double rate,
                                    const FinishSettings& settings);

// The source's first sample whose magnitude reaches `threshold`; the size when none does.
std::size_t first_sound(std::span<const double> samples, double threshold);

// A second-order Butterworth high-pass at `hz`, run forward then backward over `samples`
// with a second of zeros on each side: zero phase, fourth-order slope.
void zero_phase_highpass(std::vector<double>& samples, double rate, double hz);

}  // namespace daxen
