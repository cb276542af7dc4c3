// Timestamped events in and out of a process block: notes, expressions, parameters,
// transport and MIDI, and the lists that carry them.
#pragma once

#include "clap/abi/base.hpp"

namespace daxen::clapabi {

extern "C" {

// Lays out the events that pass between host and plug-in around a process block. Each event struct
// starts with this header, so a list can hand out header pointers and the reader casts to the full
// struct once space_id and type have told it which one it is. The host supplies both lists: the
// plug-in reads one by index and pushes its own events into the other. Both run in order of time,
// which lets a block be split at each event and rendered piece by piece.
struct EventHeader {
    uint32_t size;  // size of the whole event, header included
    uint32_t time;  // sample offset within the block
    // Check this before type: the type numbers below have their meaning only in the core space,
    // and another space may reuse them.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};
static_assert(sizeof(EventHeader) == 16);
static_assert(offsetof(EventHeader, time) == 4);
static_assert(offsetof(EventHeader, space_id) == 8);
static_assert(offsetof(EventHeader, type) == 10);
static_assert(offsetof(EventHeader, flags) == 12);

// Note-on, note-off, choke and note-end share one layout. -1 in a field means "any".
struct EventNote {
    EventHeader header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // Six padding bytes come before this, since key ends at 26 and a double needs a multiple of 8.
    double velocity;
};
static_assert(sizeof(EventNote) == 40);
static_assert(offsetof(EventNote, note_id) == 16);
static_assert(offsetof(EventNote, port_index) == 20);
static_assert(offsetof(EventNote, channel) == 22);
static_assert(offsetof(EventNote, key) == 24);
static_assert(offsetof(EventNote, velocity) == 32);

struct EventNoteExpression {
    EventHeader header;
    // One of the kNoteExpression ids; it decides the unit and range in which value is read.
    int32_t expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};
static_assert(sizeof(EventNoteExpression) == 40);
static_assert(offsetof(EventNoteExpression, expression_id) == 16);
static_assert(offsetof(EventNoteExpression, note_id) == 20);
static_assert(offsetof(EventNoteExpression, key) == 28);
static_assert(offsetof(EventNoteExpression, value) == 32);

struct EventParamValue {
    EventHeader header;
    Id param_id;
    // The pointer the plug-in gave in ParamInfo for this parameter, handed back to spare a lookup
    // by id. It may be null, and then param_id has to be used.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // A plain value in the parameter's own range from min_value to max_value, not scaled to 0..1.
    double value;
};
static_assert(sizeof(EventParamValue) == 56);
static_assert(offsetof(EventParamValue, param_id) == 16);
static_assert(offsetof(EventParamValue, cookie) == 24);
static_assert(offsetof(EventParamValue, note_id) == 32);
static_assert(offsetof(EventParamValue, key) == 40);
static_assert(offsetof(EventParamValue, value) == 48);

// A modulation: an offset on top of the parameter's value, in its value units; 0 ends it.
struct EventParamMod {
    EventHeader header;
    Id param_id;
    void* cookie;
    // With the three fields after it, narrows the modulation to matching notes; -1 matches any.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
};
static_assert(sizeof(EventParamMod) == 56);
static_assert(offsetof(EventParamMod, param_id) == 16);
static_assert(offsetof(EventParamMod, cookie) == 24);
static_assert(offsetof(EventParamMod, note_id) == 32);
static_assert(offsetof(EventParamMod, key) == 40);
static_assert(offsetof(EventParamMod, amount) == 48);

// The start or end of a user's gesture on one parameter.
struct EventParamGesture {
    EventHeader header;
    Id param_id;
};
// No member needs 8-byte alignment, so the size stays at 16 + 4 with no tail padding.
static_assert(sizeof(EventParamGesture) == 20);
static_assert(offsetof(EventParamGesture, param_id) == 16);

// Positions in beats and seconds are fixed-point numbers with 31 fractional bits.
using BeatTime = int64_t;
using SecTime = int64_t;
// Multiply to encode and divide to decode: 1.5 beats is stored as 1.5 * 2147483648 = 3221225472.
inline constexpr int64_t kBeatTimeFactor = int64_t{1} << 31;
inline constexpr int64_t kSecTimeFactor = int64_t{1} << 31;

struct EventTransport {
    EventHeader header;
    // Tells which fields below can be used: tempo needs kTransportHasTempo, the beat positions
    // kTransportHasBeatsTimeline, the second positions kTransportHasSecondsTimeline and the
    // signature kTransportHasTimeSignature. Test the bit first, as a field without it has no
    // meaning.
    uint32_t flags;
    BeatTime song_pos_beats;
    SecTime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // tempo change per sample
    BeatTime loop_start_beats;
    BeatTime loop_end_beats;
    SecTime loop_start_seconds;
    SecTime loop_end_seconds;
    // Position of the current bar's start in fixed-point beats, so song_pos_beats - bar_start is
    // the distance into the bar.
    BeatTime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};
static_assert(sizeof(EventTransport) == 104);
static_assert(offsetof(EventTransport, flags) == 16);
static_assert(offsetof(EventTransport, song_pos_beats) == 24);
static_assert(offsetof(EventTransport, song_pos_seconds) == 32);
static_assert(offsetof(EventTransport, tempo) == 40);
static_assert(offsetof(EventTransport, tempo_inc) == 48);
static_assert(offsetof(EventTransport, loop_start_beats) == 56);
static_assert(offsetof(EventTransport, loop_end_seconds) == 80);
static_assert(offsetof(EventTransport, bar_start) == 88);
static_assert(offsetof(EventTransport, bar_number) == 96);
static_assert(offsetof(EventTransport, tsig_num) == 100);
static_assert(offsetof(EventTransport, tsig_denom) == 102);

// One MIDI 1.0 message of up to three bytes.
struct EventMidi {
    EventHeader header;
    uint16_t port_index;
    uint8_t data[3];
};
// The data ends at 21 and the size is rounded up to 24, because the header's 32-bit fields set an
// alignment of 4.
static_assert(sizeof(EventMidi) == 24);
static_assert(offsetof(EventMidi, port_index) == 16);
static_assert(offsetof(EventMidi, data) == 18);

struct InputEvents {
    void* ctx;
    uint32_t (*size)(const InputEvents* list);
    // The returned event belongs to the list; copy whatever is needed after the process or flush
    // call. Valid indexes run from 0 to size - 1.
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};
static_assert(sizeof(InputEvents) == 24);
static_assert(offsetof(InputEvents, size) == 8);
static_assert(offsetof(InputEvents, get) == 16);

struct OutputEvents {
    void* ctx;
    // The list copies the event, using header.size to know how many bytes to take, so a local
    // variable will do. False means it was not taken.
    bool (*try_push)(const OutputEvents* list, const EventHeader* event);
};
static_assert(sizeof(OutputEvents) == 16);
static_assert(offsetof(OutputEvents, try_push) == 8);

}  // extern "C"

inline constexpr uint16_t kCoreEventSpaceId = 0;

// Event types of the core space.
inline constexpr uint16_t kEventNoteOn = 0;
// These numbers are part of the binary interface shared with hosts, so they must not be
// renumbered.
inline constexpr uint16_t kEventNoteOff = 1;
inline constexpr uint16_t kEventNoteChoke = 2;
inline constexpr uint16_t kEventNoteEnd = 3;
inline constexpr uint16_t kEventNoteExpression = 4;
inline constexpr uint16_t kEventParamValue = 5;
inline constexpr uint16_t kEventParamMod = 6;
inline constexpr uint16_t kEventParamGestureBegin = 7;
inline constexpr uint16_t kEventParamGestureEnd = 8;
inline constexpr uint16_t kEventTransport = 9;
inline constexpr uint16_t kEventMidi = 10;
inline constexpr uint16_t kEventMidiSysex = 11;
inline constexpr uint16_t kEventMidi2 = 12;

// Note expression ids.
inline constexpr int32_t kNoteExpressionVolume = 0;
inline constexpr int32_t kNoteExpressionPan = 1;
inline constexpr int32_t kNoteExpressionTuning = 2;
inline constexpr int32_t kNoteExpressionVibrato = 3;
inline constexpr int32_t kNoteExpressionExpression = 4;
inline constexpr int32_t kNoteExpressionBrightness = 5;
inline constexpr int32_t kNoteExpressionPressure = 6;

// Transport flags.
inline constexpr uint32_t kTransportHasTempo = 1u << 0;
inline constexpr uint32_t kTransportHasBeatsTimeline = 1u << 1;
// The beats and seconds timelines are separate bits, since a host may supply either one without
// the other.
inline constexpr uint32_t kTransportHasSecondsTimeline = 1u << 2;
inline constexpr uint32_t kTransportHasTimeSignature = 1u << 3;
inline constexpr uint32_t kTransportIsPlaying = 1u << 4;
inline constexpr uint32_t kTransportIsRecording = 1u << 5;
inline constexpr uint32_t kTransportIsLoopActive = 1u << 6;
inline constexpr uint32_t kTransportIsWithinPreRoll = 1u << 7;

}  // namespace daxen::clapabi
