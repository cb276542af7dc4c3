// The event record of processing blocks: notes, pressure, data and the other event kinds.
#pragma once

#include "vst3/abi/base.hpp"

namespace daxen::vst3abi {

extern "C" {

// Defines one timed event as a fixed 48-byte record: a common head with bus, time and type,
// followed by a union holding the details. The type field, compared with the constants at the end,
// tells which union member is valid, so it has to be read before any of them. The asserts keep the
// members and the whole record at the sizes hosts use.
struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;    // cents
    float velocity;  // 0..1
    int32_t length;
    int32_t note_id;  // -1 when the host has none
};
static_assert(sizeof(NoteOnEvent) == 20);

// Not a shortened NoteOnEvent: velocity lies at offset 4 here but at 8 there, where tuning comes
// first, so neither record can be read through the other.
struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t note_id;
    float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16);

struct DataEvent {
    uint32_t size;
    uint32_t type;
    // Copying the event copies this address, not the bytes behind it.
    const uint8_t* bytes;
};
static_assert(sizeof(DataEvent) == 16);

struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure;
    int32_t note_id;
};
static_assert(sizeof(PolyPressureEvent) == 12);

struct NoteExpressionValueEvent {
    uint32_t type_id;
    int32_t note_id;
    double value;
};
static_assert(sizeof(NoteExpressionValueEvent) == 16);

struct NoteExpressionTextEvent {
    uint32_t type_id;
    int32_t note_id;
    uint32_t text_length;
    const TChar* text;
};
// The three 32-bit fields end at 12, and the pointer is aligned to 16, which gives 24 bytes, as
// large as the union in Event gets.
static_assert(sizeof(NoteExpressionTextEvent) == 24);

struct Event {
    int32_t bus_index;
    int32_t sample_offset;  // frames from the start of the block
    TQuarterNotes ppq_position;
    uint16_t flags;
    uint16_t type;
    // The type field ends at 20, but the pointers and the double inside need 8-byte alignment, so
    // the union starts at 24 and its 24 bytes end the record at 48.
    union {
        NoteOnEvent note_on;
        NoteOffEvent note_off;
        DataEvent data;
        PolyPressureEvent poly_pressure;
        NoteExpressionValueEvent note_expression_value;
        NoteExpressionTextEvent note_expression_text;
        unsigned char other[24];  // chord, scale and legacy controller events
    };
};
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, sample_offset) == 4);
static_assert(offsetof(Event, ppq_position) == 8);
static_assert(offsetof(Event, flags) == 16);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, note_on) == 24);

}  // extern "C"

inline constexpr uint16_t kNoteOnEvent = 0;
inline constexpr uint16_t kNoteOffEvent = 1;
inline constexpr uint16_t kDataEvent = 2;
inline constexpr uint16_t kPolyPressureEvent = 3;
inline constexpr uint16_t kNoteExpressionValueEvent = 4;
inline constexpr uint16_t kNoteExpressionTextEvent = 5;
inline constexpr uint16_t kChordEvent = 6;
inline constexpr uint16_t kScaleEvent = 7;
// The highest value the unsigned 16-bit type field can hold; kept in an int16_t it would turn into
// -1 and no longer match.
inline constexpr uint16_t kLegacyMidiCcOutEvent = 65535;

}  // namespace daxen::vst3abi
