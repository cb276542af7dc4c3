// Fuzz target: raw three-byte MIDI messages. Only note messages and polyphonic pressure give
// an event, and every field of it lies in its MIDI range.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_check.hpp"
#include "host/midi_notes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::uint8_t message[3] = {data[0], data[1], data[2]};
    std::uint32_t timing = 0;
    std::memcpy(&timing, data + 3, size - 3 < sizeof timing ? size - 3 : sizeof timing);
    const auto event = daxen::host::decode_midi_note(message, timing);
    const unsigned status = data[0] & 0xF0u;
    DAXEN_FUZZ_CHECK(event.has_value() == (status == 0x80 || status == 0x90 || status == 0xA0));
    if (!event) return 0;
    DAXEN_FUZZ_CHECK(event->timing == timing);
    DAXEN_FUZZ_CHECK(event->channel == (data[0] & 0x0F));
    DAXEN_FUZZ_CHECK(event->key >= 0 && event->key <= 127);
    DAXEN_FUZZ_CHECK(event->velocity >= 0.0f && event->velocity <= 1.0f);
    const bool on = status == 0x90 && (data[2] & 0x7F) != 0;
    DAXEN_FUZZ_CHECK((event->kind == daxen::NoteEventKind::note_on) == on);
    if (status == 0xA0) DAXEN_FUZZ_CHECK(event->kind == daxen::NoteEventKind::other);
    return 0;
}
