// The six parameters of the plug-in, in listing order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "beat.hpp"
#include "param.hpp"

namespace daxen {

inline constexpr std::size_t kParamCount = 6;

// A stem level: id is the lower-case name, range 0..+6 dB, default 0 dB, unit " dB".
Param gain_param(std::string_view name);

// Shared between the plug-in object (render loop) and the host layer (automation, typed
// values, state). Every value is an atomic; nothing here ever waits.
struct BeatParams {
    Param sound;
    Param beat;
    Param drums;
    Param bass;
    Param music;
    Param voice;

    BeatParams();
    BeatParams(const BeatParams&) = delete;
    BeatParams& operator=(const BeatParams&) = delete;

    // Index order: sound, beat, drums, bass, music, voice.
    Param& at(std::size_t index);
    const Param& at(std::size_t index) const;
    Param* find(std::string_view id);
    // Stem gain k in stem order (Drums, Bass, Music, Voice).
    Param& stem_gain(std::size_t k) { return at(2 + k); }

    // Every gain smoother jumps to its value. Only while the audio thread is not processing.
    void jump_smoothers();
};

}  // namespace daxen
