// Host MIDI, the event queue and the transport record, checked on the adapter's own pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "au/event_queue.hpp"
#include "au/host_transport.hpp"
#include "au/midi_translate.hpp"

namespace daxen::au {
namespace {

// What one message should become; kind -1 means "nothing".
struct Expected {
    int kind;  // event type, or -1
    int16_t channel;
    // -1 stands for all keys of the channel, as with channel pressure and pitch bend.
    int16_t key;
    // For tuning this is an offset in semitones.
    double value;  // velocity or expression value
    // Stays -1 in rows that are not expressions, where it is not compared.
    int32_t expression = -1;
};

struct Midi1Case {
    const char* what;
    uint8_t status, data1, data2;
    Expected expected;
};

// Both MIDI tests end here. A raw MIDI event is checked for type and time only, so the zeros in
// those table rows are placeholders. A fatal failure leaves this helper alone, and the caller's
// loop goes on to the next case.
void expect_event(const ClapEvent* out, int count, const Expected& e, const char* what) {
    SCOPED_TRACE(what);
    if (e.kind < 0) {
        EXPECT_EQ(count, 0);
        return;
    }
    // Must be fatal: out[0] is not filled when the count is 0.
    ASSERT_EQ(count, 1);
    const abi::EventHeader& h = out[0].header;
    EXPECT_EQ(h.type, e.kind);
    // 17 is the offset both tests pass in; it has to come through unchanged.
    EXPECT_EQ(h.time, 17u);
    if (e.kind == abi::kEventNoteOn || e.kind == abi::kEventNoteOff) {
        EXPECT_EQ(out[0].note.channel, e.channel);
        EXPECT_EQ(out[0].note.key, e.key);
        // MIDI carries no note id, and -1 is CLAP's wildcard.
        EXPECT_EQ(out[0].note.note_id, -1);
        EXPECT_EQ(out[0].note.velocity, e.value);
    } else if (e.kind == abi::kEventNoteExpression) {
        EXPECT_EQ(out[0].expression.expression_id, e.expression);
        EXPECT_EQ(out[0].expression.channel, e.channel);
        EXPECT_EQ(out[0].expression.key, e.key);
        EXPECT_DOUBLE_EQ(out[0].expression.value, e.value);
    }
}

// Divides in float and widens afterwards. The same division in double differs in the low bits, and
// velocities are compared for exact equality.
double seventh(int v) {
    return double(float(v) / 127.0f);
}

TEST(AuMidi, Midi1MessagesBecomeTheirEvents) {
    // The low nibble of the status is the channel: 0x93 is a note-on for channel 3. A bend joins
    // two 7-bit halves, data2 above data1: 0x40 and 0x00 give 8192, the centre; 0x7F twice gives
    // 16383, or 8191 / 8192 * 2 semitones; zero gives -2.
    const Midi1Case cases[] = {
        {"note-on", 0x93, 60, 100, {abi::kEventNoteOn, 3, 60, seventh(100)}},
        {"note-on velocity 0 is a note-off", 0x90, 61, 0, {abi::kEventNoteOff, 0, 61, 0.0}},
        {"note-off", 0x81, 62, 64, {abi::kEventNoteOff, 1, 62, seventh(64)}},
        {"poly pressure",
         0xA2,
         63,
         127,
         {abi::kEventNoteExpression, 2, 63, 1.0, abi::kNoteExpressionPressure}},
        {"channel pressure: all keys",
         0xD4,
         90,
         0,
         {abi::kEventNoteExpression, 4, -1, seventh(90), abi::kNoteExpressionPressure}},
        {"pitch bend centre",
         0xE0,
         0x00,
         0x40,
         {abi::kEventNoteExpression, 0, -1, 0.0, abi::kNoteExpressionTuning}},
        {"pitch bend top",
         0xE0,
         0x7F,
         0x7F,
         {abi::kEventNoteExpression, 0, -1, 8191.0 / 8192.0 * 2.0, abi::kNoteExpressionTuning}},
        {"pitch bend bottom",
         0xE5,
         0x00,
         0x00,
         {abi::kEventNoteExpression, 5, -1, -2.0, abi::kNoteExpressionTuning}},
        {"control change stays raw MIDI", 0xB0, 7, 100, {abi::kEventMidi, 0, 0, 0}},
        {"program change stays raw MIDI", 0xC0, 5, 0, {abi::kEventMidi, 0, 0, 0}},
        {"clock", 0xF8, 0, 0, {-1, 0, 0, 0}},
        {"system exclusive start", 0xF0, 1, 2, {-1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Sized for the most events one message can become, though each row expects at most one.
        ClapEvent out[kMaxEventsPerMessage];
        const int n = translate_midi1(c.status, c.data1, c.data2, 17, out);
        expect_event(out, n, c.expected, c.what);
    }
}

struct UmpCase {
    const char* what;
    // w1 is 0 for messages that are one word long.
    uint32_t w0, w1;
    Expected expected;
};

TEST(AuMidi, UniversalPacketsAreReducedToMidi1) {
    // A 16-bit velocity keeps its top 7 bits: 0x8000 >> 9 is 64 and 512 >> 9 is 1. Both 300 and
    // 511 shift down to 0, which MIDI 1.0 reads as a note-off, so they are raised to 1. 32-bit
    // values shrink the same way: pressure 0xFFFFFFFF becomes 127, and bend 0x80000000 becomes the
    // centre, 8192.
    const UmpCase cases[] = {
        {"1.0 note-on in a packet", 0x20936064, 0, {abi::kEventNoteOn, 3, 0x60, seventh(0x64)}},
        {"2.0 note-on", 0x40923C00, 0xFFFF0000, {abi::kEventNoteOn, 2, 60, 1.0}},
        {"2.0 note-on velocity 300 stays a note-on",
         0x40903C00,
         300u << 16,
         {abi::kEventNoteOn, 0, 60, seventh(1)}},
        {"2.0 note-on velocity 511",
         0x40903C00,
         511u << 16,
         {abi::kEventNoteOn, 0, 60, seventh(1)}},
        {"2.0 note-on velocity 512",
         0x40903C00,
         512u << 16,
         {abi::kEventNoteOn, 0, 60, seventh(1)}},
        {"2.0 note-on velocity 0x8000",
         0x40903C00,
         0x80000000,
         {abi::kEventNoteOn, 0, 60, seventh(64)}},
        {"2.0 note-off", 0x40813C00, 0x40000000, {abi::kEventNoteOff, 1, 60, seventh(32)}},
        {"2.0 channel pressure",
         0x40D10000,
         0xFFFFFFFF,
         {abi::kEventNoteExpression, 1, -1, 1.0, abi::kNoteExpressionPressure}},
        {"2.0 pitch bend centre",
         0x40E00000,
         0x80000000,
         {abi::kEventNoteExpression, 0, -1, 0.0, abi::kNoteExpressionTuning}},
        {"2.0 control change stays raw", 0x40B00700, 0x80000000, {abi::kEventMidi, 0, 0, 0}},
        {"2.0 per-note controller dropped", 0x40003C01, 0x80000000, {-1, 0, 0, 0}},
        {"system real time dropped", 0x10F80000, 0, {-1, 0, 0, 0}},
        {"utility dropped", 0x00000000, 0, {-1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Two words are passed every time, enough for the longest message in the table.
        const uint32_t words[2] = {c.w0, c.w1};
        ClapEvent out[kMaxEventsPerMessage];
        const int n = translate_ump(words, 17, out);
        expect_event(out, n, c.expected, c.what);
    }
    // The length depends on the top nibble alone. Splitting a packet relies on it, since a wrong
    // count would make the next message start in the middle of this one.
    EXPECT_EQ(ump_word_count(0x20000000), 1u);
    EXPECT_EQ(ump_word_count(0x40000000), 2u);
    EXPECT_EQ(ump_word_count(0x30000000), 2u);
    EXPECT_EQ(ump_word_count(0x50000000), 4u);
}

// The key numbers 1 to 5 record the order of pushing, so the keys read back show how the queue
// sorted them.
TEST(AuEventQueue, OrdersByTimeAndMovesLateEventsToTheLastSample) {
    EventQueue queue;
    // A fixed capacity: the fifth push is counted as dropped and does not grow the queue.
    queue.reserve(4);
    queue.push(note_event(abi::kEventNoteOn, 900, -1, 0, 1, 1.0));  // beyond the block
    queue.push(note_event(abi::kEventNoteOn, 10, -1, 0, 2, 1.0));
    queue.push(note_event(abi::kEventNoteOn, 10, -1, 0, 3, 1.0));  // same time: keeps order
    queue.push(note_event(abi::kEventNoteOn, 0, -1, 0, 4, 1.0));
    queue.push(note_event(abi::kEventNoteOn, 0, -1, 0, 5, 1.0));  // over capacity: dropped
    EXPECT_EQ(queue.dropped(), 1u);

    // The flag is held from before prepare_block until the list has been read and cleared, so no
    // push can change the events in between.
    ASSERT_TRUE(queue.try_lock());
    const abi::InputEvents* list = queue.prepare_block(256);
    ASSERT_EQ(list->size(list), 4u);
    const int16_t keys[] = {4, 2, 3, 1};
    // 900 lies outside a block of 256 and becomes 255, its last sample. The two events at 10 keep
    // their order of pushing, key 2 before key 3.
    const uint32_t times[] = {0, 10, 10, 255};
    for (uint32_t i = 0; i < 4; ++i) {
        // The list hands out event headers; the cast works because the header is the first part of
        // a note event.
        const auto* note = reinterpret_cast<const abi::EventNote*>(list->get(list, i));
        EXPECT_EQ(note->key, keys[i]);
        EXPECT_EQ(note->header.time, times[i]);
    }
    // An index equal to the size gives null, not a stale event.
    EXPECT_EQ(list->get(list, 4), nullptr);
    // The flag is not recursive: even the thread that holds it is refused.
    EXPECT_FALSE(queue.try_lock());  // held: another render or push would not get it
    // Cleared before unlocking, or the next holder would find events that were already delivered.
    queue.clear();
    queue.unlock();
    EXPECT_TRUE(queue.try_lock());
    // prepare_block runs twice here, once to reach the size function and once for its argument.
    // With nothing queued, a block of 0 samples has no event time to limit.
    EXPECT_EQ(queue.prepare_block(0)->size(queue.prepare_block(0)), 0u);
    queue.unlock();
}

// ---- transport ------------------------------------------------------------------------------

struct FakeHost {
    // These three choose which callbacks exist; the fields below are the answers given.
    bool state = false, beat = false, time = false;
    bool playing = true, cycling = false;
    // At 48000 Hz, sample 96000 is 2 seconds.
    double sample = 96000.0, current_beat = 8.5, tempo = 120.0;
    // Fractional so that truncation shows: 3.9 has to become 3.
    float numerator = 3.9f;
    uint32_t denominator = 8;
    // Just under 8 so that truncating and rounding in fixed point give results one apart.
    double downbeat = 7.9999999999;
};

// A query that is switched off stays null in the record. The lambdas capture nothing, as they must
// convert to plain function pointers, and reach the host through user_data; it therefore has to
// outlive the record.
HostCallbacks callbacks_of(FakeHost& host) {
    HostCallbacks c{};
    c.user_data = &host;
    if (host.beat) {
        c.beat_and_tempo = [](void* u, double* beat, double* tempo) -> Status {
            auto* h = static_cast<FakeHost*>(u);
            *beat = h->current_beat;
            *tempo = h->tempo;
            return 0;
        };
    }
    if (host.time) {
        c.musical_time_location = [](void* u, uint32_t* next, float* num, uint32_t* den,
                                     double* downbeat) -> Status {
            auto* h = static_cast<FakeHost*>(u);
            *next = 0;
            *num = h->numerator;
            *den = h->denominator;
            *downbeat = h->downbeat;
            return 0;
        };
    }
    if (host.state) {
        c.transport_state = [](void* u, bool* playing, bool* recording, bool* changed,
                               double* sample, bool* cycling, double* start,
                               double* end) -> Status {
            auto* h = static_cast<FakeHost*>(u);
            *playing = h->playing;
            *recording = false;
            *changed = false;
            *sample = h->sample;
            *cycling = h->cycling;
            *start = 4.0;
            *end = 12.0;
            return 0;
        };
    }
    return c;
}

TEST(AuTransport, UsesOnlyTheQueriesThatAnswer) {
    constexpr double kRate = 48000.0;
    // One beat in fixed point. The seconds are checked against the same scale.
    const int64_t one = abi::kBeatTimeFactor;
    {
        SCOPED_TRACE("only the transport state: playing and seconds, no tempo");
        FakeHost host;
        host.state = true;
        const auto t = host_transport(callbacks_of(host), kRate);
        EXPECT_TRUE(t.flags & abi::kTransportIsPlaying);
        EXPECT_TRUE(t.flags & abi::kTransportHasSecondsTimeline);
        EXPECT_FALSE(t.flags & abi::kTransportHasTempo);
        EXPECT_FALSE(t.flags & abi::kTransportHasBeatsTimeline);
        EXPECT_EQ(t.song_pos_seconds, 2 * one);
        EXPECT_EQ(t.bar_number, 0);
        EXPECT_EQ(t.bar_start, 0);
    }
    {
        SCOPED_TRACE("only beat and tempo: tempo and beats, no seconds, not playing");
        FakeHost host;
        host.beat = true;
        const auto t = host_transport(callbacks_of(host), kRate);
        // host.playing is true, but without the transport-state query nobody can report it.
        EXPECT_FALSE(t.flags & abi::kTransportIsPlaying);
        EXPECT_FALSE(t.flags & abi::kTransportHasSecondsTimeline);
        EXPECT_TRUE(t.flags & abi::kTransportHasTempo);
        EXPECT_EQ(t.tempo, 120.0);
        // 8.5 beats written as 17 / 2 to stay in integers.
        EXPECT_EQ(t.song_pos_beats, 17 * one / 2);
        EXPECT_EQ(t.bar_number, 0);
    }
    {
        SCOPED_TRACE("tempo 0 gives no tempo");
        FakeHost host;
        host.beat = true;
        host.tempo = 0.0;
        const auto t = host_transport(callbacks_of(host), kRate);
        EXPECT_FALSE(t.flags & abi::kTransportHasTempo);
        // The beat position does not depend on the tempo and is still reported.
        EXPECT_TRUE(t.flags & abi::kTransportHasBeatsTimeline);
    }
    {
        SCOPED_TRACE("everything, cycling: time signature, bar start truncated, loop in beats");
        FakeHost host;
        host.state = host.beat = host.time = host.cycling = true;
        // One third has no exact fixed-point value, so the rounding becomes visible below.
        host.current_beat = 1.0 / 3.0;
        const auto t = host_transport(callbacks_of(host), kRate);
        EXPECT_TRUE(t.flags & abi::kTransportHasTimeSignature);
        EXPECT_EQ(t.tsig_num, 3);
        EXPECT_EQ(t.tsig_denom, 8);
        // With a factor of 2^31 the product ends in about .785: truncation keeps the lower
        // integer, while rounding would land on exactly 8 beats.
        EXPECT_EQ(t.bar_start, int64_t(std::trunc(host.downbeat * double(one))));
        // The song position rounds instead: 2^31 / 3 is 715827882.67 and becomes 715827883.
        EXPECT_EQ(t.song_pos_beats, int64_t(std::round(double(one) / 3.0)));
        EXPECT_TRUE(t.flags & abi::kTransportIsLoopActive);
        EXPECT_EQ(t.loop_start_beats, 4 * one);
        EXPECT_EQ(t.loop_end_beats, 12 * one);
        // Loop bounds in seconds stay 0 even though the tempo is known and they could be worked
        // out.
        EXPECT_EQ(t.loop_start_seconds, 0);
        EXPECT_EQ(t.loop_end_seconds, 0);
        EXPECT_EQ(t.bar_number, 0);
    }
    {
        SCOPED_TRACE("no host callbacks: a stopped transport");
        // Every callback is null here, so each one has to be tested before it is called.
        const auto t = host_transport(HostCallbacks{}, kRate);
        EXPECT_EQ(t.flags, 0u);
    }
}

}  // namespace
}  // namespace daxen::au
