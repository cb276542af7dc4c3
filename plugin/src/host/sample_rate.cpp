// The sample rates an activation accepts, the same in every host format.
#include "host/sample_rate.hpp"

#include <cstdio>

#include "host/log.hpp"

namespace daxen::host {

bool accept_sample_rate(double sample_rate) noexcept {
    if (sample_rate >= kMinSampleRate && sample_rate <= kMaxSampleRate) return true;
    char line[160];
    std::snprintf(line, sizeof line, "activation refused: sample rate %g Hz is outside %g to %g Hz",
                  sample_rate, kMinSampleRate, kMaxSampleRate);
    log_line(line);
    return false;
}

}  // namespace daxen::host
