// The finish checks on one recording, reported with the figures that fail.
#include "checks.hpp"

#include <cstdio>

#include "levels.hpp"

namespace daxen {
namespace {

// Measures a recording once and tests each limit on its own, so one recording can give several
// faults, in the fixed order of the tests. Levels are linear until amplitude_db turns them into
// dBFS for comparison and for the message.
std::string figure(const char* format, double a, double b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

std::vector<std::string> recording_faults(std::span<const float> samples, double rate) {
    // Returned alone, since the levels of an empty recording are just zeros.
    if (samples.empty()) return {"no samples"};
    const RecordingLevels levels = measure_levels(samples, rate);
    std::vector<std::string> faults;
    if (amplitude_db(levels.first) > kFirstSampleDb) {
        faults.push_back(figure("starts mid-waveform: first sample at %.1f dBFS (limit %.0f)",
                                amplitude_db(levels.first), kFirstSampleDb));
    }
    if (amplitude_db(levels.opening) < kSoundFloorDb) {
        faults.push_back(figure("silent lead-in: first 0.5 ms peak at %.1f dBFS (must reach %.0f)",
                                amplitude_db(levels.opening), kSoundFloorDb));
    }
    // Reaching the floor is already a fault here, while the opening passes at exactly the same
    // level.
    if (amplitude_db(levels.closing) >= kSoundFloorDb) {
        faults.push_back(figure("cut off: last 10 ms peak at %.1f dBFS (limit %.0f)",
                                amplitude_db(levels.closing), kSoundFloorDb));
    }
    // Two equal loud samples can occur at a natural crest; three are reported.
    if (levels.flat_run > kLongestFlatRun) {
        faults.push_back(figure("clipped: %.0f equal samples at %.1f dBFS",
                                static_cast<double>(levels.flat_run), amplitude_db(levels.peak)));
    }
    // The mean is signed, and amplitude_db would turn a negative one into -200.
    if (amplitude_db(std::abs(levels.dc)) >= kDcDb) {
        faults.push_back(
            figure("DC at %.1f dBFS (limit %.0f)", amplitude_db(std::abs(levels.dc)), kDcDb));
    }
    return faults;
}

}  // namespace daxen
