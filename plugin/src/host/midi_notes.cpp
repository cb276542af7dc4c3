// Turns raw MIDI 1.0 messages into the note events the render loop counts.
#include "host/midi_notes.hpp"

namespace daxen::host {

// Splits the first byte into message type and channel, keeps the low 7 bits of the other two, and
// lets the type decide the event kind or an empty result.
std::optional<NoteEvent> decode_midi_note(const std::uint8_t (&data)[3], std::uint32_t timing) {
    const std::uint8_t status = data[0] & 0xF0u;
    NoteEvent event;
    event.timing = timing;
    event.channel = static_cast<std::int16_t>(data[0] & 0x0Fu);
    event.key = static_cast<std::int16_t>(data[1] & 0x7Fu);
    const std::uint8_t value = data[2] & 0x7Fu;
    // Scales 0..127 to 0..1, so 127 gives 1.0.
    event.velocity = static_cast<float>(value) / 127.0f;
    switch (status) {
        case 0x90:
            // For example, 0x93, 60, 0 is a note-off for key 60 on channel 3.
            event.kind = value > 0 ? NoteEventKind::note_on : NoteEventKind::note_off;
            return event;
        case 0x80:
            event.kind = NoteEventKind::note_off;
            return event;
        case 0xA0:
            event.kind = NoteEventKind::other;
            return event;
        default:
            return std::nullopt;
    }
}

}  // namespace daxen::host
