// The finish every recording of the bank must have: clean start and end, no clipping, no DC.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace daxen {

// Limits, in dBFS. A recording opens on a sample no louder than kFirstSampleDb (so a hit
// after silence is no step) and reaches kSoundFloorDb within its first 0.5 ms (no silent
// lead-in, which would delay every hit); its last 10 ms stay below kSoundFloorDb (its sound
// has decayed or been faded out, not cut off); its mean stays below kDcDb.
inline constexpr double kFirstSampleDb = -40.0;
inline constexpr double kSoundFloorDb = -60.0;
inline constexpr double kDcDb = -80.0;
inline constexpr std::size_t kLongestFlatRun = 2;  // equal samples above 90 % of the peak

// One line per fault found, each naming the figure that breaks its limit; empty when the
// recording is clean.
std::vector<std::string> recording_faults(std::span<const float> samples, double rate);

}  // namespace daxen
