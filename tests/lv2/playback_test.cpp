// The LV2 plug-in plays what the CLAP plug-in plays: same key, same host positions, the same
// samples on the mix and on every stem, with the transport playing and after a host jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "clap_host.hpp"
#include "lv2_host.hpp"

namespace daxen::lv2test {
namespace {

using testing::LoadedBundle;
using testing::Outputs;
namespace abi = testing::abi;

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;
constexpr float kTempo = 120.0f;

// The key both plug-ins play: Cold 808, beat 42, Drums at half level, Voice at +6 dB.
constexpr char kDocument[] =
    R"({"version":"0.1.0","params":{"beat":{"i32":42},"drums":{"f32":0.5},)"
    R"("sound":{"string":"cold"},"voice":{"f32":1.9952624}},"fields":{}})";

void set_key(Instance& lv2) {
    lv2.control(0) = 3.0f;
    lv2.control(1) = 42.0f;
    lv2.control(2) = 0.5f;
    lv2.control(5) = 1.9952624f;
}

bool mix_silent(const std::vector<float>& left, const std::vector<float>& right, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (left[i] != 0.0f || right[i] != 0.0f) return false;
    }
    return true;
}

// Runs blocks (prepared by `block`) until the mix has sounded for a whole block after the
// fade-in; false after two minutes, the longest a first build may take.
bool until_sounding(const std::function<bool()>& block) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (block()) return block();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void expect_same_block(const Outputs& clap, const Instance& lv2, int64_t at) {
    for (uint32_t port = 0; port < 5; ++port) {
        for (uint32_t c = 0; c < 2; ++c) {
            const std::vector<float>& samples = lv2.audio(2 * port + c);
            for (uint32_t i = 0; i < kBlock; ++i) {
                ASSERT_EQ(samples[i], clap.at(port, c, i))
                    << "output " << port << " channel " << c << " sample " << i
                    << " of the block at host frame " << at;
            }
        }
    }
}

TEST(Lv2Playback, EqualsTheClapPluginOnTheMixAndEveryStem) {
    LoadedBundle bundle;
    testing::Instance clap(bundle);
    ASSERT_TRUE(clap.load_document(kDocument));
    ASSERT_TRUE(clap.activate(kRate, kBlock));
    Outputs clap_out(kBlock);

    World world;
    Instance lv2(world, kRate, {}, kBlock);
    ASSERT_TRUE(lv2.created());
    set_key(lv2);
    lv2.activate();

    // Each plug-in plays from its own start until its beat sounds; the LV2 host announces its
    // position once and then lets the plug-in keep time.
    int64_t clap_at = 1000003;
    ASSERT_TRUE(until_sounding([&] {
        const abi::EventTransport transport = testing::playing_transport(clap_at, kRate, kTempo);
        clap.process(clap_out, kBlock, nullptr, &transport);
        clap_at += kBlock;
        return clap_out.at(0, 0, kBlock - 1) != 0.0f;
    }));
    int64_t lv2_at = 2000000;
    lv2.begin_events();
    lv2.position(lv2_at, 1.0f, kTempo);
    ASSERT_TRUE(until_sounding([&] {
        lv2.run(kBlock);
        lv2_at += kBlock;
        return !mix_silent(lv2.audio(0), lv2.audio(1), kBlock) && lv2.audio(0)[kBlock - 1] != 0.0f;
    }));

    // From here on both get the same host positions: the LV2 one only where the host jumps.
    const auto both = [&](int64_t at, bool announce) {
        const abi::EventTransport transport = testing::playing_transport(at, kRate, kTempo);
        clap.process(clap_out, kBlock, nullptr, &transport);
        if (announce) lv2.position(at, 1.0f, kTempo);
        lv2.run(kBlock);
        expect_same_block(clap_out, lv2, at);
    };
    int64_t at = 5000000;
    both(at, true);
    for (int block = 0; block < 8; ++block) both(at += kBlock, false);
    // A jump back across the loop boundary, and on from there.
    at = 300;
    both(at, true);
    for (int block = 0; block < 8; ++block) both(at += kBlock, false);
    EXPECT_FALSE(mix_silent(lv2.audio(0), lv2.audio(1), kBlock));
}

// A position in the middle of a block takes effect at its frame: the frames before it keep
// the old position, the frames from it follow the new one.
TEST(Lv2Playback, AHostJumpInsideABlockTakesEffectAtItsFrame) {
    World world;
    Instance lv2(world, kRate, {}, kBlock);
    set_key(lv2);
    lv2.activate();
    lv2.begin_events();
    lv2.position(0, 1.0f, kTempo);
    ASSERT_TRUE(until_sounding([&] {
        lv2.run(kBlock);
        return lv2.audio(0)[kBlock - 1] != 0.0f;
    }));

    // Reference: the block at host frame 20000, and the one at 50000.
    const auto block_at = [&](int64_t at) {
        lv2.position(at, 1.0f, kTempo);
        lv2.run(kBlock);
        return std::vector<float>(lv2.audio(0).begin(), lv2.audio(0).begin() + kBlock);
    };
    const std::vector<float> before = block_at(20000);
    const std::vector<float> after = block_at(50000);
    lv2.position(20000, 1.0f, kTempo);
    lv2.position(50000, 1.0f, kTempo, 100);
    lv2.run(kBlock);
    for (uint32_t i = 0; i < kBlock; ++i) {
        ASSERT_EQ(lv2.audio(0)[i], i < 100 ? before[i] : after[i - 100]) << "sample " << i;
    }

    // A host that gives its position in beats: beat 25 at 120 BPM is frame 551250, and the
    // plug-in keeps counting in beats from there.
    const std::vector<float> at_frame = block_at(551250);
    const std::vector<float> next_frame = block_at(551250 + kBlock);
    lv2.position_in_beats(25.0, 1.0f, kTempo);
    lv2.run(kBlock);
    EXPECT_TRUE(std::equal(at_frame.begin(), at_frame.end(), lv2.audio(0).begin()));
    lv2.run(kBlock);
    EXPECT_TRUE(std::equal(next_frame.begin(), next_frame.end(), lv2.audio(0).begin()));
}

// Without a transport, MIDI notes gate the loop in both formats alike: the same note-ons and
// note-offs at the same frames give the same samples, and control changes are ignored.
TEST(Lv2Playback, MidiNotesGateTheLoopAsInTheClapPlugin) {
    LoadedBundle bundle;
    testing::Instance clap(bundle);
    ASSERT_TRUE(clap.load_document(kDocument));
    ASSERT_TRUE(clap.activate(kRate, kBlock));
    Outputs clap_out(kBlock);
    World world;
    Instance lv2(world, kRate, {}, kBlock);
    set_key(lv2);
    lv2.activate();

    // Each holds a note until its beat sounds, then lets go; both are then silent at rest.
    bool first = true;
    ASSERT_TRUE(until_sounding([&] {
        testing::EventList events;
        if (first) events.midi(0, 0x90, 36, 100);
        first = false;
        clap.process(clap_out, kBlock, &events);
        return clap_out.at(0, 0, kBlock - 1) != 0.0f;
    }));
    first = true;
    ASSERT_TRUE(until_sounding([&] {
        lv2.begin_events();
        if (first) lv2.midi(0, 0x90, 36, 100);
        first = false;
        lv2.run(kBlock);
        return lv2.audio(0)[kBlock - 1] != 0.0f;
    }));

    struct Midi {
        int block;
        uint32_t frame;
        uint8_t status, data1, data2;
    };
    const Midi script[] = {
        {0, 0, 0x80, 36, 0},   {3, 100, 0xB0, 123, 0},  {3, 100, 0x90, 40, 90},
        {5, 7, 0x90, 41, 90},  {6, 300, 0x80, 40, 0},   {7, 0, 0x99, 41, 0},
        {9, 511, 0x90, 36, 1}, {12, 200, 0x80, 36, 64},
    };
    int sounding = 0;
    for (int block = 0; block < 16; ++block) {
        testing::EventList events;
        lv2.begin_events();
        for (const Midi& m : script) {
            if (m.block != block) continue;
            events.midi(m.frame, m.status, m.data1, m.data2);
            lv2.midi(m.frame, m.status, m.data1, m.data2);
        }
        clap.process(clap_out, kBlock, &events);
        lv2.run(kBlock);
        expect_same_block(clap_out, lv2, block);
        if (!mix_silent(lv2.audio(0), lv2.audio(1), kBlock)) ++sounding;
    }
    EXPECT_GE(sounding, 8);
    EXPECT_LE(sounding, 14);
}

// A free-wheeling host renders faster than real time: the very first block already plays the
// beat, equal to what the CLAP plug-in plays at that position once its beat has arrived.
TEST(Lv2Playback, FreeWheelingOutputIsCompleteFromTheFirstSampleAndAfterARestore) {
    LoadedBundle bundle;
    testing::Instance clap(bundle);
    ASSERT_TRUE(clap.load_document(kDocument));
    ASSERT_TRUE(clap.activate(kRate, kBlock));
    Outputs clap_out(kBlock);
    int64_t clap_at = 0;
    ASSERT_TRUE(until_sounding([&] {
        const abi::EventTransport transport = testing::playing_transport(clap_at, kRate, kTempo);
        clap.process(clap_out, kBlock, nullptr, &transport);
        clap_at += kBlock;
        return clap_out.at(0, 0, kBlock - 1) != 0.0f;
    }));

    World world;
    Instance lv2(world, kRate, {}, kBlock);
    set_key(lv2);
    lv2.free_wheel() = 1.0f;
    lv2.activate();
    int64_t at = 3000017;
    lv2.begin_events();
    lv2.position(at, 1.0f, kTempo);
    for (int block = 0; block < 4; ++block, at += kBlock) {
        lv2.run(kBlock);
        const abi::EventTransport transport = testing::playing_transport(at, kRate, kTempo);
        clap.process(clap_out, kBlock, nullptr, &transport);
        expect_same_block(clap_out, lv2, at);
    }
    EXPECT_NE(lv2.audio(0)[0], 0.0f);

    // A state restored into a playing instance: the next block plays the restored key's beat,
    // the ports the host left at their defaults notwithstanding.
    Instance restored(world, kRate, {}, kBlock);
    restored.free_wheel() = 1.0f;
    restored.activate();
    restored.begin_events();
    restored.position(at, 1.0f, kTempo);
    // Past the quarter second that has to pass between two requests.
    for (int block = 0; block < 24; ++block, at += kBlock) restored.run(kBlock);
    ASSERT_EQ(restored.restore(
                  {{DAXEN_LV2_URI "#state", StoredValue{"http://lv2plug.in/ns/ext/atom#String",
                                                        std::string(kDocument) + '\0'}}}),
              LV2_STATE_SUCCESS);
    restored.run(kBlock);
    const abi::EventTransport transport = testing::playing_transport(at, kRate, kTempo);
    clap.process(clap_out, kBlock, nullptr, &transport);
    expect_same_block(clap_out, restored, at);
}

}  // namespace
}  // namespace daxen::lv2test
