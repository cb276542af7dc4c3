// The build key: which beat the render loop wants built.
#pragma once

#include <cstdint>

namespace daxen {

// A plain value, copied freely. The zero key (all fields 0) means "nothing requested yet";
// it never equals a real key because a real `beat_number` is never 0.
struct BeatRequest {
    std::uint64_t sound_index = 0;  // 0..6, position in the Sound choices
    std::int32_t beat_number = 0;   // 1..9999
    float tempo = 0.0f;             // host tempo in BPM, 0 when the host gives none
    float sample_rate = 0.0f;       // the rate the plug-in was initialised with

    // Floats compare as floats: a NaN tempo or rate never equals anything.
    friend bool operator==(const BeatRequest& a, const BeatRequest& b) {
        return a.sound_index == b.sound_index && a.beat_number == b.beat_number &&
               a.tempo == b.tempo && a.sample_rate == b.sample_rate;
    }
};

}  // namespace daxen
