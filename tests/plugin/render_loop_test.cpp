// The render loop block by block: posting, take-over, notes, transport lock and output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "render_rig.hpp"

namespace daxen {
namespace {

using test::Block;
using test::key;
using test::note_off;
using test::note_on;
using test::Rig;
using test::synthetic_mix;

constexpr float kFadeStep44k = 1.0f / (44100.0f * 0.005f);

TEST(RenderLoopPosting, FirstBlockPostsThenAtMostOncePerQuarterSecondOfSamples) {
    Rig rig;
    rig.run(64);
    ASSERT_EQ(rig.posted().size(), 1u);
    EXPECT_EQ(rig.posted()[0], key(0, 1));

    // A new key every block: 11025 samples must pass between posts (173 blocks of 64).
    for (int b = 1; b <= 400; ++b) {
        rig.params().beat.set_plain(static_cast<float>(1 + b));
        rig.run(64);
    }
    ASSERT_EQ(rig.posted().size(), 3u);
    EXPECT_EQ(rig.posted()[1].beat_number, 174);
    EXPECT_EQ(rig.posted()[2].beat_number, 347);
}

TEST(RenderLoopPosting, MovedAwayAndBackPostsNothing) {
    Rig rig;
    rig.run(64);
    rig.params().sound.set_plain(2.0f);
    rig.run(64);
    rig.params().sound.set_plain(0.0f);
    for (int b = 0; b < 400; ++b) rig.run(64);
    EXPECT_EQ(rig.posted().size(), 1u);

    rig.params().sound.set_plain(5.0f);
    rig.run(64);
    ASSERT_EQ(rig.posted().size(), 2u);
    EXPECT_EQ(rig.posted()[1], key(5, 1));
}

TEST(RenderLoopPosting, InitializeForcesARequestOnceTheThrottleHasRunOut) {
    Rig rig;
    rig.run(64);
    for (int b = 0; b < 200; ++b) rig.run(64);
    ASSERT_EQ(rig.posted().size(), 1u);

    rig.plugin.initialize(44100.0);
    rig.run(64);
    ASSERT_EQ(rig.posted().size(), 2u);
    EXPECT_EQ(rig.posted()[1], key(0, 1));

    // Right after a post the throttle still runs: 172 blocks wait, the 173rd posts.
    rig.plugin.initialize(48000.0);
    for (int b = 0; b < 172; ++b) rig.run(64);
    EXPECT_EQ(rig.posted().size(), 2u);
    rig.run(64);
    ASSERT_EQ(rig.posted().size(), 3u);
    EXPECT_EQ(rig.posted()[2], key(0, 1, 0.0f, 48000.0f));
}

TEST(RenderLoopPosting, RefusedPostIsNotRetried) {
    Rig rig;
    rig.poster.refuse = true;
    for (int b = 0; b < 500; ++b) rig.run(64);
    EXPECT_EQ(rig.posted().size(), 1u);
    EXPECT_EQ(rig.plugin.last_requested(), key(0, 1));
}

TEST(RenderLoopTakeOver, OnlyTheWantedBeatAndNeverAnIdenticalOne) {
    Rig rig;
    rig.run(0);
    auto& slot = *rig.plugin.hand_over_slot();

    test::place(rig.plugin, test::synthetic_beat(key(0, 2), 100));  // not asked for
    rig.run(0);
    EXPECT_EQ(rig.plugin.playing(), nullptr);
    ASSERT_NE(slot.beat, nullptr);

    Beat* first = rig.offer(100);
    rig.run(0);
    EXPECT_EQ(rig.plugin.playing(), first);
    EXPECT_EQ(slot.beat, nullptr);

    Beat* identical = rig.offer(100);
    rig.run(0);
    EXPECT_EQ(rig.plugin.playing(), first);
    EXPECT_EQ(slot.beat.get(), identical);

    // Open the gate so the fade is up, then a new key's beat replaces the playing one.
    rig.run(512, {note_on()});
    EXPECT_EQ(rig.plugin.fade_level(), 1.0f);
    rig.params().beat.set_plain(2.0f);
    rig.run(11025 - 512);
    ASSERT_EQ(rig.posted().back(), key(0, 2));
    Beat* second = rig.offer(100);
    rig.run(0);
    EXPECT_EQ(rig.plugin.playing(), second);
    EXPECT_EQ(slot.beat.get(), first);  // displaced back into the slot, not released
    EXPECT_EQ(rig.plugin.fade_level(), 0.0f);
}

TEST(RenderLoopTakeOver, BusySlotWaitsForALaterBlock) {
    Rig rig;
    Beat* beat = rig.start_playing(100);
    ASSERT_EQ(rig.plugin.playing(), beat);
    rig.params().beat.set_plain(2.0f);
    rig.run(11025);
    Beat* next = rig.offer(100);

    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        const std::lock_guard lock(rig.plugin.hand_over_slot()->mutex);
        locked = true;
        while (!release) std::this_thread::yield();
    });
    while (!locked) std::this_thread::yield();
    rig.run(64);
    EXPECT_EQ(rig.plugin.playing(), beat);
    release = true;
    holder.join();
    rig.run(64);
    EXPECT_EQ(rig.plugin.playing(), next);
}

TEST(RenderLoopTakeOver, NewBeatStartsFromSilenceAndWrapsAPositionBeyondItsEnd) {
    Rig rig;
    rig.start_playing(100000);
    rig.run(600, {note_on()});
    rig.params().beat.set_plain(3.0f);
    rig.run(11025 - 600);
    ASSERT_EQ(rig.plugin.play_position(), 11025u);
    rig.offer(100);
    rig.run(3);
    const auto& mix = rig.block.mix_l();
    EXPECT_EQ(mix[0], synthetic_mix(0, kFadeStep44k));
    EXPECT_EQ(mix[1], synthetic_mix(1, kFadeStep44k + kFadeStep44k));
    EXPECT_EQ(rig.plugin.play_position(), 3u);
}

TEST(RenderLoopNotes, GateRestartsAtFrameZeroAndFadesOverFiveMilliseconds) {
    Rig rig;
    rig.start_playing(100000);

    rig.run(64);  // gate closed: silence, position stands, stems untouched
    EXPECT_TRUE(std::all_of(rig.block.mix_l().begin(), rig.block.mix_l().begin() + 64,
                            [](float x) { return x == 0.0f; }));
    EXPECT_EQ(rig.block.stem_l(0)[0], Block::kUntouched);
    EXPECT_EQ(rig.plugin.play_position(), 0u);

    // Note on: the ramp rises by 1 / 220.5 per sample and reaches 1 at sample 221.
    rig.run(300, {note_on()});
    float level = 0.0f;
    for (std::uint32_t i = 0; i < 300; ++i) {
        level = std::min(level + kFadeStep44k, 1.0f);
        ASSERT_EQ(rig.block.mix_l()[i], synthetic_mix(i, level)) << i;
        ASSERT_EQ(rig.block.mix_r()[i], -synthetic_mix(i, level)) << i;
    }
    EXPECT_EQ(rig.plugin.fade_level(), 1.0f);
    EXPECT_EQ(rig.block.stem_l(3)[299], 300.0f * 8.0f);

    rig.run(64, {note_on()});  // a second note does not restart
    EXPECT_EQ(rig.plugin.play_position(), 364u);
    EXPECT_EQ(rig.plugin.notes_held(), 2u);

    // Releasing both (and one more note-off) fades out while the position advances.
    rig.run(100, {note_off(), note_off(), note_off()});
    EXPECT_EQ(rig.plugin.notes_held(), 0u);
    EXPECT_EQ(rig.plugin.play_position(), 464u);
    level = 1.0f;
    for (int i = 0; i < 100; ++i) level = std::max(level - kFadeStep44k, 0.0f);
    EXPECT_EQ(rig.plugin.fade_level(), level);

    // A note during the fade-out restarts at frame 0, ramping up from the current level.
    rig.run(8, {note_on()});
    EXPECT_EQ(rig.block.mix_l()[0], synthetic_mix(0, level + kFadeStep44k));
    EXPECT_EQ(rig.plugin.play_position(), 8u);

    // Release: after the fade-out the position stands still.
    level = std::min(level + 8 * kFadeStep44k, 1.0f);
    std::uint64_t sounding = 0;
    for (float l = level; (l = std::max(l - kFadeStep44k, 0.0f)) > 0.0f;) ++sounding;
    rig.run(1000, {note_off()});
    EXPECT_EQ(rig.plugin.fade_level(), 0.0f);
    EXPECT_EQ(rig.plugin.play_position(), 8 + sounding);
    EXPECT_EQ(rig.block.mix_l()[999], 0.0f);
    rig.run(64);
    EXPECT_EQ(rig.plugin.play_position(), 8 + sounding);
}

// A note-on opens the gate and restarts the loop exactly at its sample; the samples before it
// keep the closed gate.
TEST(RenderLoopNotes, ANoteOnActsAtItsSample) {
    for (const std::uint32_t at : {0u, 1u, 300u, 511u}) {
        SCOPED_TRACE(at);
        Rig rig;
        rig.start_playing(100000);
        rig.run(1000, {note_on()});  // play on, then release and let the fade run out
        rig.run(1000, {note_off()});
        ASSERT_EQ(rig.plugin.fade_level(), 0.0f);
        const std::uint64_t stood = rig.plugin.play_position();
        ASSERT_GT(stood, 1000u);

        rig.run(512, {note_on(at)});
        for (std::uint32_t i = 0; i < at; ++i) ASSERT_EQ(rig.block.mix_l()[i], 0.0f) << i;
        float level = 0.0f;
        for (std::uint32_t i = at; i < 512; ++i) {
            level = std::min(level + kFadeStep44k, 1.0f);
            ASSERT_EQ(rig.block.mix_l()[i], synthetic_mix(i - at, level)) << i;
            ASSERT_EQ(rig.block.stem_r(2)[i], -static_cast<float>(i - at + 1) * 4.0f * level);
        }
        EXPECT_EQ(rig.plugin.play_position(), 512u - at);
    }
}

// A note-on and a note-off in one block: the fade rises from the first and falls from the
// second, while the loop plays on from frame 0. Events beyond the block act at its last
// sample.
TEST(RenderLoopNotes, OnAndOffInOneBlockFadeInAndOut) {
    Rig rig;
    rig.start_playing(100000);
    rig.run(512, {note_on(100), note_off(400)});
    float level = 0.0f;
    for (std::uint32_t i = 0; i < 512; ++i) {
        if (i < 100) {
            ASSERT_EQ(rig.block.mix_l()[i], 0.0f) << i;
            continue;
        }
        level =
            i < 400 ? std::min(level + kFadeStep44k, 1.0f) : std::max(level - kFadeStep44k, 0.0f);
        ASSERT_EQ(rig.block.mix_l()[i], synthetic_mix(i - 100, level)) << i;
    }
    EXPECT_EQ(rig.plugin.notes_held(), 0u);
    EXPECT_EQ(rig.plugin.fade_level(), level);
    EXPECT_EQ(rig.plugin.play_position(), 412u);

    rig.run(1000);  // faded out
    rig.run(64, {note_on(5000)});
    for (std::uint32_t i = 0; i < 63; ++i) ASSERT_EQ(rig.block.mix_l()[i], 0.0f) << i;
    EXPECT_EQ(rig.block.mix_l()[63], synthetic_mix(0, kFadeStep44k));
    EXPECT_EQ(rig.plugin.play_position(), 1u);
}

// Modulation moves what plays, not the stored value: a gain modulated by -1 falls silent
// through its smoother and comes back when the modulation ends; Beat number +1 asks for the
// next beat.
TEST(RenderLoopModulation, GainsRampToTheModulatedLevelAndKeysFollowIt) {
    Rig rig;
    rig.start_playing(100000);
    rig.run(512, {note_on()});
    Param& drums = rig.params().drums;
    drums.set_modulation(-1.0);
    EXPECT_EQ(drums.plain(), 1.0f);
    rig.run(882);
    EXPECT_EQ(rig.block.stem_l(0)[0], static_cast<float>(512 + 1) * (1.0f - 1.0f / 882.0f));
    EXPECT_EQ(rig.block.stem_l(0)[881], 0.0f);
    EXPECT_EQ(rig.block.stem_l(1)[881], static_cast<float>(512 + 882) * 2.0f);
    drums.set_modulation(0.0);
    rig.run(882);
    EXPECT_EQ(rig.block.stem_l(0)[881], static_cast<float>(512 + 2 * 882));

    rig.run(11025);
    rig.params().beat.set_plain(41.0f);
    rig.params().beat.set_modulation(1.0);
    rig.run(64);
    EXPECT_EQ(rig.posted().back(), key(0, 42));
    EXPECT_EQ(rig.params().beat.plain(), 41.0f);
}

// A restart asked for from another thread (a state load) happens at the start of the next
// block, on the thread that processes: notes end, the loop rewinds, the loaded gains jump,
// and the key is asked for again.
TEST(RenderLoopRestart, AppliesAtTheNextBlock) {
    Rig rig;
    rig.start_playing(100000);
    rig.run(11025, {note_on()});
    const std::size_t posts = rig.posted().size();
    std::thread loader([&] {
        rig.params().drums.set_plain(0.5f);
        const std::size_t loaded[] = {2};
        rig.plugin.request_restart(loaded);
    });
    loader.join();
    EXPECT_EQ(rig.plugin.notes_held(), 1u);  // nothing changes until the next block
    rig.run(64, {note_on(10)});
    EXPECT_EQ(rig.posted().size(), posts + 1);
    EXPECT_EQ(rig.posted().back(), key(0, 1));
    EXPECT_EQ(rig.plugin.notes_held(), 1u);
    EXPECT_EQ(rig.plugin.play_position(), 54u);
    EXPECT_EQ(rig.block.mix_l()[9], 0.0f);
    // The drums jumped to 0.5: no ramp.
    EXPECT_EQ(rig.block.stem_l(0)[10], 1.0f * 0.5f * kFadeStep44k);
}

TEST(RenderLoopTransport, PlayingLocksThePositionModuloTheLoopLength) {
    struct Case {
        const char* what;
        Transport transport;
        std::uint64_t frames;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"-1 samples is the last frame", {true, {}, -1, {}, {}, 44100.0f}, 1000, 999},
        {"samples past the loop", {true, {}, 2345, {}, {}, 44100.0f}, 1000, 345},
        {"seconds", {true, {}, {}, 1.5, {}, 48000.0f}, 100000, 72000},
        {"beats and tempo", {true, 120.0, {}, {}, 2.0, 48000.0f}, 1000, 0},
        {"negative beats", {true, 120.0, {}, {}, -2.0, 48000.0f}, 1000, 0},
        {"negative seconds", {true, {}, {}, -0.25, {}, 44100.0f}, 1000, 975},
        {"playing without a position runs freely", {true, 120.0, {}, {}, {}, 44100.0f}, 1000, 0},
        {"stopped does not lock", {false, {}, 700, {}, {}, 44100.0f}, 1000, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.transport = c.transport;
        rig.start_playing(c.frames);
        ASSERT_NE(rig.plugin.playing(), nullptr) << c.what;
        EXPECT_EQ(rig.plugin.play_position(), c.expected) << c.what;
    }

    // Across the loop's end the stems play on from frame 0.
    Rig rig;
    rig.transport = Transport{true, {}, 990, {}, {}, 44100.0f};
    rig.start_playing(1000);
    rig.run(16);
    float level = 0.0f;
    for (std::uint32_t i = 0; i < 16; ++i) {
        level = std::min(level + kFadeStep44k, 1.0f);
        const std::uint64_t frame = (990 + i) % 1000;
        ASSERT_EQ(rig.block.stem_l(0)[i], static_cast<float>(frame + 1) * level) << i;
        ASSERT_EQ(rig.block.stem_r(1)[i], -static_cast<float>(frame + 1) * 2.0f * level) << i;
    }
    EXPECT_EQ(rig.plugin.play_position(), 6u);
}

}  // namespace
}  // namespace daxen
