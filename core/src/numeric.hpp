// Float-to-count conversions and rounding shared by the engine and the plug-in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace daxen {

// Truncates toward zero and saturates: negative values and NaN give 0, values past the
// top of the range give the largest count.
inline std::uint64_t to_count(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}
inline std::uint64_t to_count(float x) {
    return to_count(static_cast<double>(x));
}

// Rounds half away from zero (std::round), then converts like to_count.
inline std::uint64_t round_to_count(double x) {
    return to_count(std::round(x));
}

// Rounds half away from zero and saturates into the signed 64-bit range; NaN gives 0.
inline std::int64_t round_to_i64(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace daxen
