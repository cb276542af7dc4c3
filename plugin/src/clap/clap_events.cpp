// Reading the host's event list and transport into the plug-in object's own records.
#include "clap/clap_events.hpp"

#include <cmath>

#include "host/midi_notes.hpp"

namespace daxen::clap {
namespace {

// Turns entries of the host's C event list, and its transport record, into values the plug-in can
// use. note_events_of copies no events: it wraps the list with read_note, which fetches one entry
// by index and converts it through note_event_of when asked. The header's type picks the layout,
// and the size check in as() comes before any field past the header is read. No state is kept
// between calls, and whatever still points into the list is valid only as long as the host keeps
// that list.
template <class Event>
const Event* as(const clapabi::EventHeader& header) {
    // A size above sizeof(Event) passes, so a longer record that begins with these fields can
    // still be read.
    if (header.size < sizeof(Event)) return nullptr;
    return reinterpret_cast<const Event*>(&header);
}

bool read_note(const void* source, std::size_t index, NoteEvent& out) noexcept {
    const auto* list = static_cast<const clapabi::InputEvents*>(source);
    const clapabi::EventHeader* header = list->get(list, static_cast<uint32_t>(index));
    // False means "skip this index", because indices run over the whole list: of 5 entries with 2
    // notes among them, 3 give false.
    if (header == nullptr || header->space_id != clapabi::kCoreEventSpaceId) return false;
    const std::optional<NoteEvent> note = note_event_of(*header);
    if (!note) return false;
    out = *note;
    return true;
}

}  // namespace

NoteEvents note_events_of(const clapabi::InputEvents* list) {
    if (list == nullptr || list->size == nullptr || list->get == nullptr) return {};
    return NoteEvents(&read_note, list, list->size(list));
}

std::optional<NoteEvent> note_event_of(const clapabi::EventHeader& header) {
    switch (header.type) {
        case clapabi::kEventNoteOn:
        case clapabi::kEventNoteOff:
        case clapabi::kEventNoteChoke: {
            const auto* note = as<clapabi::EventNote>(header);
            if (note == nullptr) return std::nullopt;
            NoteEvent event;
            // A choke is neither on nor off, so it is passed on as other, with its channel and key
            // intact.
            event.kind = header.type == clapabi::kEventNoteOn    ? NoteEventKind::note_on
                         : header.type == clapabi::kEventNoteOff ? NoteEventKind::note_off
                                                                 : NoteEventKind::other;
            event.timing = header.time;
            event.channel = note->channel;
            event.key = note->key;
            event.velocity = static_cast<float>(note->velocity);
            return event;
        }
        case clapabi::kEventNoteExpression: {
            const auto* expression = as<clapabi::EventNoteExpression>(header);
            if (expression == nullptr) return std::nullopt;
            // Only timing, channel and key are filled in; kind and velocity keep NoteEvent's
            // defaults.
            NoteEvent event;
            event.timing = header.time;
            event.channel = expression->channel;
            event.key = expression->key;
            return event;
        }
        case clapabi::kEventMidi: {
            const auto* midi = as<clapabi::EventMidi>(header);
            if (midi == nullptr) return std::nullopt;
            return host::decode_midi_note(midi->data, header.time);
        }
        default:
            return std::nullopt;
    }
}

const clapabi::EventParamValue* param_value_of(const clapabi::EventHeader& header) {
    if (header.type != clapabi::kEventParamValue) return nullptr;
    return as<clapabi::EventParamValue>(header);
}

const clapabi::EventParamMod* param_mod_of(const clapabi::EventHeader& header) {
    if (header.type != clapabi::kEventParamMod) return nullptr;
    return as<clapabi::EventParamMod>(header);
}

Transport transport_of(const clapabi::EventTransport* transport, float sample_rate) {
    Transport result;
    result.sample_rate = sample_rate;
    // The sample rate is set before this return, so a block without a transport still carries it.
    if (transport == nullptr) return result;
    const uint32_t flags = transport->flags;
    result.playing = (flags & clapabi::kTransportIsPlaying) != 0;
    if ((flags & clapabi::kTransportHasTempo) != 0 && std::isfinite(transport->tempo) &&
        transport->tempo > 0.0) {
        result.tempo = transport->tempo;
    }
    if ((flags & clapabi::kTransportHasSecondsTimeline) != 0) {
        // Both sides become double before dividing, since an integer division would lose the
        // fraction: 3221225472 / 2^31 gives 1.5 seconds, not 1.
        result.position_seconds = static_cast<double>(transport->song_pos_seconds) /
                                  static_cast<double>(clapabi::kSecTimeFactor);
    }
    if ((flags & clapabi::kTransportHasBeatsTimeline) != 0) {
        result.position_beats = static_cast<double>(transport->song_pos_beats) /
                                static_cast<double>(clapabi::kBeatTimeFactor);
    }
    return result;
}

}  // namespace daxen::clap
