// Turns raw MIDI 1.0 messages into the note events the render loop counts.
#pragma once

#include <cstdint>
#include <optional>

#include "process_context.hpp"

namespace daxen::host {

// Note-on (0x9n) with a velocity above 0, note-off (0x8n, or 0x9n with velocity 0) and
// polyphonic key pressure (0xAn, passed on as an event of another kind). Everything else
// (control and program changes, channel pressure, pitch bend, system messages) gives nothing.
std::optional<NoteEvent> decode_midi_note(const std::uint8_t (&data)[3], std::uint32_t timing);

}  // namespace daxen::host
