// The MIDI file writer's bytes: header, variable-length delta times, order within a tick.
#include <gtest/gtest.h>

#include <vector>

#include "smf_writer.hpp"

namespace daxen::cli {
namespace {

using Bytes = std::vector<unsigned char>;

// The body of the only track of a one-track file.
Bytes track_body(const SmfTrack& track) {
    const Bytes file = smf_bytes({track}, 480);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 14),
              (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0}));
    EXPECT_EQ(Bytes(file.begin() + 14, file.begin() + 18), (Bytes{'M', 'T', 'r', 'k'}));
    const std::size_t length = (std::size_t{file[18]} << 24) | (std::size_t{file[19]} << 16) |
                               (std::size_t{file[20]} << 8) | file[21];
    EXPECT_EQ(file.size(), 22 + length);
    return Bytes(file.begin() + 22, file.end());
}

TEST(SmfWriter, DeltaTimesUseSevenBitGroups) {
    SmfTrack track;
    track.channel(0x7F, 0x90, 60, 100);
    track.channel(0x7F + 0x80, 0x80, 60, 0);
    track.channel(0x7F + 0x80 + 0x4000, 0x90, 61, 1);
    track.end_tick = 0x7F + 0x80 + 0x4000 + 0x1FFFFF;
    EXPECT_EQ(track_body(track),
              (Bytes{0x7F, 0x90, 60,   100,               // 127
                     0x81, 0x00, 0x80, 60,   0,           // 128
                     0x81, 0x80, 0x00, 0x90, 61,   1,     // 16384
                     0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0}));  // the rest up to the end
}

TEST(SmfWriter, WithinATickMetaThenNoteOffsThenNoteOns) {
    SmfTrack track;
    track.channel(10, 0x90, 62, 90);
    track.channel(10, 0x80, 60, 0);
    track.meta(10, 0x06, "hook");
    track.channel(0, 0x90, 60, 90);
    track.end_tick = 5;  // earlier than the last event: the track ends at that event
    EXPECT_EQ(track_body(track), (Bytes{0, 0x90, 60, 90, 10, 0xFF, 0x06, 4,  'h', 'o',  'o',  'k',
                                        0, 0x80, 60, 0,  0,  0x90, 62,   90, 0,   0xFF, 0x2F, 0}));
}

}  // namespace
}  // namespace daxen::cli
