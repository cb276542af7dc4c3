// Reading the host's event list and transport into the plug-in object's own records.
#pragma once

#include <optional>

#include "clap/abi/events.hpp"
#include "process_context.hpp"

namespace daxen::clap {

// Calls visit(header) for each core-space event of a list, skipping null entries; a null
// list or one without its functions is empty.
template <class Visit>
void for_each_event(const clapabi::InputEvents* list, Visit&& visit) {
    if (list == nullptr || list->size == nullptr || list->get == nullptr) return;
    const uint32_t count = list->size(list);
    for (uint32_t i = 0; i < count; ++i) {
        const clapabi::EventHeader* header = list->get(list, i);
        if (header == nullptr || header->space_id != clapabi::kCoreEventSpaceId) continue;
        visit(*header);
    }
}

// The note event a CLAP note, note expression or MIDI event gives, if any. Events shorter
// than their type's layout are refused.
std::optional<NoteEvent> note_event_of(const clapabi::EventHeader& header);

// The note events of a list, read by the render loop straight from the host's list.
NoteEvents note_events_of(const clapabi::InputEvents* list);

// The parameter-value event behind a header, or null for any other event.
const clapabi::EventParamValue* param_value_of(const clapabi::EventHeader& header);

// The parameter-modulation event behind a header, or null for any other event.
const clapabi::EventParamMod* param_mod_of(const clapabi::EventHeader& header);

// The block's transport: positions converted from 31-bit fixed point, the tempo only when
// the host flags one that is finite and above 0. Without a host transport: not playing,
// no positions, no tempo.
Transport transport_of(const clapabi::EventTransport* transport, float sample_rate);

}  // namespace daxen::clap
