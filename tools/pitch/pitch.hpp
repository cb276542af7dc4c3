// Pitch of a recorded note or drum, searched only within one semitone of its intended note.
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

// The pitch of a tuned drum (a timpani): the frequency of its principal partial, the
// strongest spectral peak within one semitone of `note` after the 50 ms strike. A drum
// membrane's partials are not whole multiples of one frequency (near 1, 1.5, 1.98, 2.44
// and 2.94 times the principal), so a harmonic sum over them lands off the principal by the
// overtones' mistuning; the ear tunes a timpani to its principal. Same window and limits as
// `measure_pitch`; empty when no peak lies inside the range.
std::optional<double> measure_strike_pitch(std::span<const float> samples, double rate,
                                           double note);

}  // namespace daxen
