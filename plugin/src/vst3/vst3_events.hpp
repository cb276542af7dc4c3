// Reading a host's events and process context into the plug-in object's own records.
#pragma once

#include <optional>

#include "process_context.hpp"
#include "vst3/abi/event_list.hpp"
#include "vst3/abi/process_context.hpp"

namespace daxen::vst3 {

// The note event a host event gives, if any: note-on (a velocity of 0 counts as a note-off, as
// in MIDI), note-off, and polyphonic pressure as an event of another kind. The timing is the
// sample offset clamped into the block (0 for an empty block).
std::optional<NoteEvent> note_event_of(const vst3abi::Event& event, uint32_t frames);

// The note events of a host's event list as the render loop reads them, entry by entry, with
// no copy; `source` must stay alive for the block.
struct NoteSource {
    vst3abi::IEventList* list;
    uint32_t frames;
};
NoteEvents note_events_of(const NoteSource& source);

// The block's transport: the playing flag, the sample position (always valid in a context),
// the quarter-note position and the tempo where the host flags them (a tempo only when finite
// and above 0). Without a context: not playing, no positions, no tempo.
Transport transport_of(const vst3abi::ProcessContext* context, float sample_rate);

}  // namespace daxen::vst3
