// The sample rates an activation accepts, the same in every host format.
#pragma once

namespace daxen::host {

// Below this a beat would be a few samples per note; above it one build of the longest beat
// needs more memory than a host can be expected to spare.
inline constexpr double kMinSampleRate = 8000.0;
inline constexpr double kMaxSampleRate = 768000.0;

// True for a rate within kMinSampleRate..kMaxSampleRate. Any other rate (NaN included) is
// refused with one line in the log. Never throws.
bool accept_sample_rate(double sample_rate) noexcept;

}  // namespace daxen::host
