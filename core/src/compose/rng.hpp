// The build's one random source: xorshift32 (13, 17, 5), seeded from the build key.
#pragma once

#include <cstdint>

#include "numeric.hpp"

namespace daxen {

struct Rng {
    std::uint32_t state = 1;

    // Seeds from the sound index (low 32 bits only) and beat number, then discards
    // eight outputs so that the first value a caller sees is the ninth.
    static Rng seeded(std::uint64_t sound_index, std::uint32_t beat_number) {
        std::uint32_t h = static_cast<std::uint32_t>(sound_index) * 7919u + beat_number;
        h *= 0x9E3779B1u;
        Rng rng{(h & ~1u) ^ 0x9E3779B9u};
        for (int i = 0; i < 8; ++i) rng.next();
        return rng;
    }

    std::uint32_t next() {
        std::uint32_t x = state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state = x;
        return x;
    }

    // [0, 1) in steps of 2^-24.
    float uniform() { return static_cast<float>(next() >> 8) * 5.9604645e-8f; }

    // [0, n) for n >= 1, 0 for n = 0; always takes one draw.
    std::uint64_t pick(std::uint64_t n) {
        const float u = uniform();
        const std::uint64_t k = to_count(u * static_cast<float>(n));
        return k % (n > 0 ? n : 1);
    }

    std::uint64_t coin() { return to_count(uniform() * 2.0f) & 1u; }

    // Gain factor in [0.94, 1.06).
    float jitter() {
        const float u = uniform();
        return 1.0f + 0.12f * (u - 0.5f);
    }
};

}  // namespace daxen
