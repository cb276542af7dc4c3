// Standard MIDI Files, format 1: tracks of timed events written as the bytes of one file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace daxen::cli {

struct SmfEvent {
    std::uint32_t tick = 0;
    std::vector<unsigned char> bytes;  // status and data, or FF type length data for meta events
};

// Events in any order; written sorted by tick. Within a tick meta events, program changes and
// other channel events come first, then note-offs, then note-ons (so that a note ending where
// the next one on its key starts does not end that one); otherwise the given order is kept.
// The end-of-track event is added at `end_tick` (or after the last event if that is later).
struct SmfTrack {
    std::vector<SmfEvent> events;
    std::uint32_t end_tick = 0;

    void meta(std::uint32_t tick, unsigned char type, std::string_view data);
    void channel(std::uint32_t tick, unsigned char status, unsigned char data1,
                 unsigned char data2);
    void channel(std::uint32_t tick, unsigned char status, unsigned char data1);
};

// The whole file: header chunk (format 1, `ticks_per_quarter`) and one chunk per track.
std::vector<unsigned char> smf_bytes(const std::vector<SmfTrack>& tracks,
                                     std::uint16_t ticks_per_quarter);

}  // namespace daxen::cli
