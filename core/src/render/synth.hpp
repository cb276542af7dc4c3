// Synthesized voices: the detuned saw chorus through a resonant low-pass, and the 808 sine bass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/mixer.hpp"

namespace daxen {

// Always takes five draws from m.rng (the oscillator start phases), even when it renders nothing.
void synth_note(Mixer& m, std::size_t stem, std::uint64_t at, float note, float seconds, float gain,
                float cutoff, float env_amount, float width, float send);

// Writes the Bass stem only, never the send buffer.
void synth_808(Mixer& m, std::uint64_t at, float note, float seconds, float gain, float drive);

}  // namespace daxen
