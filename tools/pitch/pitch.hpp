// Pitch of a recorded note, searched only within one semitone of the note it is meant to be.
#pragma once

#include <optional>
#include <span>

namespace daxen {

// Measures the pitch a listener hears in `samples` (mono, `rate` Hz) as a fractional
// MIDI note, looking only within one semitone of `note`. Restricting the search keeps
// the estimate in the intended octave for tones whose strongest or lowest partial is
// elsewhere (a sub-octave organ rank, a weak piano fundamental). The first 50 ms are
// skipped as attack and at most one second after them is analysed.
// Empty when the window is too short or holds no partials.
std::optional<double> measure_pitch(std::span<const float> samples, double rate, double note);

}  // namespace daxen
