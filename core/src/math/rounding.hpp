// Rounding a double (or a double-double) to the nearest f32, ties to even, in integer
// arithmetic: the result does not depend on the processor's rounding, flush-to-zero or
// denormals-are-zero modes, and it covers subnormal results, underflow and overflow.
#pragma once

#include <bit>
#include <cstdint>

#include "math/double_double.hpp"

namespace daxen::math::detail {

// The f32 bits of x, which must be positive and finite.
struct Rounded {
    std::uint32_t bits;
    bool clear;  // false when a value within the error bound could round differently
};

// Rounds the positive, normal double y to f32. `slack` is the error bound of y in units of its
// last place: the rounding is clear when every value within `slack` units of y rounds the same
// way. The sign of `tail` decides exact halfway cases (the low part of a double-double).
inline Rounded round_to_f32(double y, std::uint64_t slack, double tail = 0.0) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(y);
    const int e = static_cast<int>(b >> 52) - 1023;  // y = m 2^(e - 52), m of 53 bits
    const std::uint64_t m = (b & 0xfffffffffffffull) | 0x10000000000000ull;
    if (e >= 128) return {0x7f800000u, true};
    // Bits of m below the f32 result's last place: 29 for normal results, more below 2^-126.
    const int s = e >= -126 ? 29 : 29 + (-126 - e);
    if (s > 60) return {0u, true};  // y < 2^-180: far below half the smallest subnormal
    const std::uint64_t rem = m & ((std::uint64_t{1} << s) - 1);
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    std::uint64_t kept = m >> s;
    const std::uint64_t distance = rem > half ? rem - half : half - rem;
    const bool clear = distance > slack;
    if (rem > half || (rem == half && (tail > 0.0 || (tail == 0.0 && (kept & 1) != 0)))) ++kept;
    // Normal results: the implicit bit of `kept` adds one to the exponent field, and a
    // rounding carry into bit 24 moves to the next binade (or to infinity) by itself.
    const std::uint64_t bits =
        e >= -126 ? (static_cast<std::uint64_t>(e + 126) << 23) + kept : kept;
    if (bits >= 0x7f800000u) return {0x7f800000u, clear};
    return {static_cast<std::uint32_t>(bits), clear};
}

// Rounds the positive double-double x, accurate to far below a double's last place.
inline std::uint32_t round_to_f32(Dd x) {
    return round_to_f32(x.hi, 0, x.lo).bits;
}

inline float from_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

inline std::uint32_t to_bits(float x) {
    return std::bit_cast<std::uint32_t>(x);
}

// The double equal to the positive finite f32 with these bits, built from the bits so that a
// denormals-are-zero mode cannot turn a subnormal input into zero.
inline double widen(std::uint32_t bits) {
    const std::uint32_t e = bits >> 23;
    std::uint64_t mant = bits & 0x7fffffu;
    std::uint64_t exp = e + (1023 - 127);
    if (e == 0) {
        if (mant == 0) return 0.0;
        const int shift = std::countl_zero(mant) - 40;  // moves the top bit to bit 23
        mant = (mant << shift) & 0x7fffffu;
        exp = static_cast<std::uint64_t>(1023 - 126 - shift);
    }
    return std::bit_cast<double>((exp << 52) | (mant << 29));
}

// 2^e as a double, for -1022 <= e <= 1023.
inline double pow2(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

}  // namespace daxen::math::detail
