// SMF chunks: big-endian lengths, variable-length delta times, a stable sort per track.
#include "smf_writer.hpp"

#include <algorithm>

namespace daxen::cli {

namespace {

// Serialises tracks of timed events into the bytes of a Standard MIDI File. Callers collect events
// with meta() and channel(); smf_bytes() then writes the header and has track_chunk() sort each
// track, turn absolute ticks into deltas and put the length in front. Only pointers are sorted, so
// the tracks themselves stay unchanged.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void put_u16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// Seven bits per byte, most significant first, the high bit set on all but the last.
void put_variable(std::vector<unsigned char>& out, std::uint32_t value) {
    // 32 bits fill at most five groups of seven. They are collected from the low end and written
    // backwards: 200 is 1 * 128 + 72 and gives 0x81 0x48.
    unsigned char groups[5];
    int n = 0;
    // The body runs once even for zero, which must still take one byte.
    do {
        groups[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<unsigned char>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// Place of an event among those of its tick.
int rank(const SmfEvent& e) {
    // The mask drops the channel. A meta event's 0xFF becomes 0xF0 and ranks first. A note-on with
    // velocity 0 means note-off, so it ranks as one; a 0x90 event must therefore hold three bytes.
    const unsigned char kind = e.bytes[0] & 0xF0;
    if (kind == 0x80 || (kind == 0x90 && e.bytes[2] == 0)) return 1;
    return kind == 0x90 ? 2 : 0;
}

std::vector<unsigned char> track_chunk(const SmfTrack& track) {
    std::vector<const SmfEvent*> order;
    for (const SmfEvent& e : track.events) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const SmfEvent* a, const SmfEvent* b) {
        return a->tick != b->tick ? a->tick < b->tick : rank(*a) < rank(*b);
    });

    std::vector<unsigned char> body;
    std::uint32_t now = 0;
    for (const SmfEvent* e : order) {
        // Sorting keeps e->tick at or above now, so the unsigned difference cannot wrap: ticks 0,
        // 480, 480 give deltas 0, 480, 0.
        put_variable(body, e->tick - now);
        now = e->tick;
        body.insert(body.end(), e->bytes.begin(), e->bytes.end());
    }
    // With end_tick 960 and a last event at 1000, max() gives delta 0 where a plain subtraction
    // would wrap.
    put_variable(body, std::max(track.end_tick, now) - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});

    std::vector<unsigned char> chunk = {'M', 'T', 'r', 'k'};
    put_u32(chunk, static_cast<std::uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

}  // namespace

void SmfTrack::meta(std::uint32_t tick, unsigned char type, std::string_view data) {
    SmfEvent e{tick, {0xFF, type}};
    put_variable(e.bytes, static_cast<std::uint32_t>(data.size()));
    e.bytes.insert(e.bytes.end(), data.begin(), data.end());
    events.push_back(std::move(e));
}

void SmfTrack::channel(std::uint32_t tick, unsigned char status, unsigned char data1,
                       unsigned char data2) {
    events.push_back(SmfEvent{tick, {status, data1, data2}});
}

void SmfTrack::channel(std::uint32_t tick, unsigned char status, unsigned char data1) {
    events.push_back(SmfEvent{tick, {status, data1}});
}

std::vector<unsigned char> smf_bytes(const std::vector<SmfTrack>& tracks,
                                     std::uint16_t ticks_per_quarter) {
    std::vector<unsigned char> out = {'M', 'T', 'h', 'd'};
    // The header length covers the three 16-bit fields that follow.
    put_u32(out, 6);
    put_u16(out, 1);  // format 1: simultaneous tracks, the first holding the tempo map
    put_u16(out, static_cast<std::uint16_t>(tracks.size()));
    put_u16(out, ticks_per_quarter);
    for (const SmfTrack& track : tracks) {
        const auto chunk = track_chunk(track);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace daxen::cli
