// Catmull-Rom interpolation of bank slices: read positions, indices, fractions and the curve,
// shared by the sample voices' scalar and vector paths. Internal linkage: the file is built
// for several instruction sets, and each must keep its own copies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace daxen {
namespace {

// Read positions are at most a few slice lengths, far below 2^63, so the signed conversions
// (single instructions) give the same integers and doubles as the unsigned ones.
inline std::uint64_t whole_frames(double p) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(p));
}
inline double position_of(std::uint64_t i) {
    return static_cast<double>(static_cast<std::int64_t>(i));
}

// The Catmull-Rom curve through p1 and p2 at fraction t, for one value or four lanes alike, so
// that the scalar and the vector paths share one expression. The constants come in as values
// of the lanes' type, so that a vector loop holds them in registers.
template <typename V>
struct CurveConstants {
    V half, two, five, four, three;
};

template <typename V>
inline V catmull_rom_curve(V p0, V p1, V p2, V p3, V t, const CurveConstants<V>& k) {
    return p1 + k.half * t *
                    ((p2 - p0) + t * ((k.two * p0 - k.five * p1 + k.four * p2 - p3) +
                                      t * (k.three * (p1 - p2) + p3 - p0)));
}

// Catmull-Rom value at read position p; i = trunc(p) with i + 1 < length.
inline float catmull_rom(const float* s, std::uint64_t length, double p, std::uint64_t i) {
    const float t = static_cast<float>(p - position_of(i));
    const float p0 = i == 0 ? 0.0f : s[i - 1];
    const float p1 = s[i];
    const float p2 = s[i + 1];
    const float p3 = s[std::min(i + 2, length - 1)];
    static constexpr CurveConstants<float> k = {0.5f, 2.0f, 5.0f, 4.0f, 3.0f};
    return catmull_rom_curve(p0, p1, p2, p3, t, k);
}

// The read position of voice frame k, as the chain p = p + step from p = 0 gives it. The step
// is an f32 widened to f64: a 24-bit integer M times a power of two 2^E. Every partial sum of
// the chain is then k M 2^E, exactly representable while k M < 2^53, so every addition is
// exact and the chain's k-th value is the exact product k step, which one multiplication
// gives. exact_positions() says when that holds for all frames of a voice.
inline double position_at(std::uint64_t k, double step) {
    return position_of(k) * step;
}

// True when frames [0, frames) of a voice with this step may take their positions from
// position_at(): a finite positive step (an f32's value, so at most 24 significant bits) and
// fewer than 2^29 frames, so k M < 2^29 2^24 = 2^53; and a slice shorter than 2^31 frames.
inline bool exact_positions(double step, std::uint64_t frames, std::uint64_t length) {
    return length < (std::uint64_t{1} << 31) && step > 0.0 &&
           step <= static_cast<double>(std::numeric_limits<float>::max()) &&
           static_cast<double>(static_cast<float>(step)) == step &&
           frames < (std::uint64_t{1} << 29);
}

}  // namespace
}  // namespace daxen
