// Host MIDI (1.0 messages and universal packets) turned into the plug-in's note events.
#pragma once

#include <cstdint>

#include "au/clap_event.hpp"

namespace daxen::au {

// At most this many events come out of one message.
inline constexpr int kMaxEventsPerMessage = 1;

// The events for one MIDI 1.0 channel message, stamped with `time`; returns how many were
// written to `out` (0 or 1). Note-ons with velocity 0 are note-offs; channel pressure and pitch
// bend become pressure and tuning for all keys; control and program changes pass as raw MIDI,
// which the plug-in ignores; system messages give nothing.
int translate_midi1(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time, ClapEvent* out);

// The number of 32-bit words of the universal packet whose first word is `word`.
uint32_t ump_word_count(uint32_t word);

// The events for one universal packet (MIDI 1.0 or 2.0 channel voice; everything else gives
// nothing). MIDI 2.0 messages are first reduced to their MIDI 1.0 form; a MIDI 2.0 note-on is
// never turned into a note-off, however low its velocity. `words` holds ump_word_count words.
int translate_ump(const uint32_t* words, uint32_t time, ClapEvent* out);

}  // namespace daxen::au
