// Synthesized voices: the detuned saw chorus through a resonant low-pass, and the 808 sine bass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/mixer.hpp"

namespace daxen {

// The saw chorus of `v` at output frame `at`, its start phases taken from `v`, written only
// inside `window`.
void render_synth_note(Mixer& m, std::size_t stem, std::uint64_t at, const SynthNoteVoice& v,
                       FrameWindow window = {});

// The 808 of `v` at output frame `at`, inside `window`; writes the Bass stem only, never the
// send buffer.
void render_synth_808(Mixer& m, std::uint64_t at, const Synth808Voice& v, FrameWindow window = {});

}  // namespace daxen
