// Reading a host's events and process context into the plug-in object's own records.
#include "vst3/vst3_events.hpp"

#include <cmath>

namespace daxen::vst3 {
namespace {

// Turns host events and the host's process context into the render loop's records. note_events_of
// wraps the host list with read_note as its callback, and each read fetches one host event and
// converts it through note_event_of, which places it inside the block with timing_of. transport_of
// works separately and copies only the values that pass its checks.
uint32_t timing_of(int32_t offset, uint32_t frames) {
    // Negative offsets must go before the unsigned cast, which would turn -1 into a huge value and
    // place the event on the last frame.
    if (offset <= 0 || frames == 0) return 0;
    const auto at = static_cast<uint32_t>(offset);
    // In a block of 64 frames, offset 64 or 200 becomes 63.
    return at < frames ? at : frames - 1;
}

NoteEvent note(NoteEventKind kind, uint32_t timing, int16_t channel, int16_t key, float velocity) {
    NoteEvent event;
    event.kind = kind;
    event.timing = timing;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    return event;
}

// Returns false, with out untouched, when the host call fails or the event is of a type not
// converted.
bool read_note(const void* source, std::size_t index, NoteEvent& out) noexcept {
    const auto& notes = *static_cast<const NoteSource*>(source);
    vst3abi::Event event{};
    if (notes.list->vtbl->list.get_event(notes.list, static_cast<int32_t>(index), &event) !=
        vst3abi::kResultOk) {
        return false;
    }
    const auto note = note_event_of(event, notes.frames);
    if (!note) return false;
    out = *note;
    return true;
}

}  // namespace

NoteEvents note_events_of(const NoteSource& source) {
    if (source.list == nullptr || source.list->vtbl == nullptr) return {};
    const int32_t count = source.list->vtbl->list.get_event_count(source.list);
    if (count <= 0) return {};
    // The count is the host's own, so it includes entries for which read_note returns false.
    return NoteEvents(&read_note, &source, static_cast<std::size_t>(count));
}

std::optional<NoteEvent> note_event_of(const vst3abi::Event& event, uint32_t frames) {
    const uint32_t timing = timing_of(event.sample_offset, frames);
    switch (event.type) {
        case vst3abi::kNoteOnEvent: {
            const auto& on = event.note_on;
            // A negative or NaN velocity fails this comparison too and gives a note-off.
            const auto kind = on.velocity > 0.0f ? NoteEventKind::note_on : NoteEventKind::note_off;
            return note(kind, timing, on.channel, on.pitch, on.velocity);
        }
        case vst3abi::kNoteOffEvent: {
            const auto& off = event.note_off;
            return note(NoteEventKind::note_off, timing, off.channel, off.pitch, off.velocity);
        }
        case vst3abi::kPolyPressureEvent: {
            const auto& pressure = event.poly_pressure;
            // The pressure travels in the velocity field.
            return note(NoteEventKind::other, timing, pressure.channel, pressure.pitch,
                        pressure.pressure);
        }
        default:
            return std::nullopt;
    }
}

Transport transport_of(const vst3abi::ProcessContext* context, float sample_rate) {
    // Fields not assigned below keep the defaults of Transport.
    Transport result;
    result.sample_rate = sample_rate;
    if (context == nullptr) return result;
    const uint32_t state = context->state;
    result.playing = (state & vst3abi::kContextPlaying) != 0;
    result.position_samples = context->project_time_samples;
    // Infinity would pass the test against 0, hence the separate finite check.
    if ((state & vst3abi::kContextTempoValid) != 0 && std::isfinite(context->tempo) &&
        context->tempo > 0.0) {
        result.tempo = context->tempo;
    }
    // Only finiteness is required here, so a negative position passes through.
    if ((state & vst3abi::kContextProjectTimeMusicValid) != 0 &&
        std::isfinite(context->project_time_music)) {
        result.position_beats = context->project_time_music;
    }
    return result;
}

}  // namespace daxen::vst3
