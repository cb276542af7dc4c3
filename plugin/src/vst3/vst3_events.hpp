// Reading a host's events and process context into the plug-in object's own records.
#pragma once

#include <optional>

#include "process_context.hpp"
#include "vst3/abi/event_list.hpp"
#include "vst3/abi/process_context.hpp"

namespace daxen::vst3 {

// Calls visit(event) for each event of a list, in order; a null list is empty and an event
// the list fails to give is skipped.
template <class Visit>
void for_each_event(vst3abi::IEventList* list, Visit&& visit) {
    if (list == nullptr || list->vtbl == nullptr) return;
    const int32_t count = list->vtbl->list.get_event_count(list);
    for (int32_t i = 0; i < count; ++i) {
        vst3abi::Event event{};
        if (list->vtbl->list.get_event(list, i, &event) != vst3abi::kResultOk) continue;
        visit(event);
    }
}

// The note event a host event gives, if any: note-on (a velocity of 0 counts as a note-off, as
// in MIDI), note-off, and polyphonic pressure as an event of another kind. The timing is the
// sample offset clamped into the block (0 for an empty block).
std::optional<NoteEvent> note_event_of(const vst3abi::Event& event, uint32_t frames);

// The block's transport: the playing flag, the sample position (always valid in a context),
// the quarter-note position and the tempo where the host flags them (a tempo only when finite
// and above 0). Without a context: not playing, no positions, no tempo.
Transport transport_of(const vst3abi::ProcessContext* context, float sample_rate);

}  // namespace daxen::vst3
