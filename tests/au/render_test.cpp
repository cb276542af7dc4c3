// The render cycle: a held event flag gives one silent block, and with the transport playing
// the layer's five outputs equal the CLAP plug-in's for the same key, sample for sample.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "../clap/clap_host.hpp"
#include "au/adapter.hpp"
#include "au/host_transport.hpp"
#include "stand_in_host.hpp"

namespace daxen::testing {
namespace {

// Tests the adapter from two sides. DirectAdapter reaches its event queue and lock without a host,
// while AuInstance goes through the exported factory and the selectors. In the comparison,
// host.sample is the one clock: the transport record and the layer's renders both read it, and it
// moves on only once both sides have produced the block. One process call fills all five reference
// outputs, whereas the layer is asked for them one element at a time.
constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;

// Exact comparison with no threshold, so the faintest sample counts as sound. An empty vector is
// silent.
bool silent(const std::vector<float>& samples) {
    for (float s : samples) {
        if (s != 0.0f) return false;
    }
    return true;
}

// An adapter over the bundle's own entry, driven directly rather than through the factory.
struct DirectAdapter {
    // Declared before adapter so that it is built first and destroyed last; the adapter uses the
    // entry for its whole life.
    LoadedBundle clap;  // keeps the entry initialised
    std::unique_ptr<au::Adapter> adapter;
    DirectAdapter() {
        // RTLD_NOLOAD gives a handle only if the library is already resident, so this finds the
        // loaded copy and never maps a new one. If it is not resident, entry is null.
        void* handle = dlopen(DAXEN_CLAP_BUNDLE, RTLD_NOW | RTLD_NOLOAD);
        const auto* entry =
            handle ? static_cast<const clapabi::PluginEntry*>(dlsym(handle, "clap_entry"))
                   : nullptr;
        ::testing::internal::CaptureStdout();
        adapter = std::make_unique<au::Adapter>(kDescription, entry, DAXEN_CLAP_BUNDLE, "Daxen-Ku",
                                                "", 0);
        ::testing::internal::GetCapturedStdout();
    }
};

TEST(AuRender, EventListsAreSplitIntoTheirMessages) {
    DirectAdapter direct;
    au::Adapter& adapter = *direct.adapter;
    ASSERT_EQ(adapter.status(), au::kNoErr);
    au::MidiEventList list{au::kMidiProtocol2, {}};
    au::MidiEventPacket packet{};
    // The first word's top nibble sets each message's length: 4 takes two words, 2 and 1 take one.
    // The walk is therefore 2 + 1 + 1, and the last word announces a second one that word_count =
    // 5 does not cover.
    const uint32_t words[] = {0x40903C00, 300u << 16,  // 2.0 note-on
                              0x20B00764,              // 1.0 control change
                              0x10F80000,              // clock
                              0x40803C00};             // note-off cut short: ignored
    packet.word_count = 5;
    std::copy(std::begin(words), std::end(words), packet.words);
    list.packets.push_back(packet);
    // The call reports success even while inactive; only the queue size shows that the events were
    // not kept.
    EXPECT_EQ(adapter.midi_event_list(9, list), au::kNoErr);
    EXPECT_EQ(adapter.event_queue().size(), 0u);  // inactive: dropped

    ASSERT_EQ(adapter.initialize(), au::kNoErr);
    EXPECT_EQ(adapter.midi_event_list(9, list), au::kNoErr);
    ASSERT_EQ(adapter.event_queue().size(), 2u);
    EXPECT_EQ(adapter.event_queue().at(0).header.type, clapabi::kEventNoteOn);
    EXPECT_EQ(adapter.event_queue().at(0).header.time, 9u);
    EXPECT_EQ(adapter.event_queue().at(1).header.type, clapabi::kEventMidi);
}

TEST(AuRender, AHeldEventFlagGivesOneSilentBlockAndKeepsTheEvents) {
    DirectAdapter direct;
    au::Adapter& adapter = *direct.adapter;
    ASSERT_EQ(adapter.status(), au::kNoErr);
    ASSERT_EQ(adapter.initialize(), au::kNoErr);

    std::vector<float> left(64), right(64);
    // 256 is the size in bytes: 64 samples of 4 bytes.
    au::AudioBufferList list{2, {{1, 256, left.data()}, {1, 256, right.data()}}};
    ASSERT_EQ(adapter.midi_event(0x90, 60, 100, 3), au::kNoErr);
    ASSERT_EQ(adapter.event_queue().size(), 1u);

    // The flag belongs to no thread: it outlives the holder and is released below from the test's
    // own thread. A std::mutex could not replace it here.
    std::thread holder([&] {
        adapter.event_queue().lock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    holder.join();  // the flag stays taken: the holder never let go
    uint32_t flags = 0;
    // Filled with ones so that the zeros checked below must have been written by render.
    left.assign(64, 1.0f);
    EXPECT_EQ(adapter.render(&flags, au::TimeStamp{0.0}, 0, 64, &list), au::kNoErr);
    EXPECT_TRUE(flags & au::kRenderOutputIsSilence);
    EXPECT_TRUE(silent(left));
    EXPECT_EQ(adapter.event_queue().size(), 1u);  // nothing reached the plug-in

    adapter.event_queue().unlock();
    // Cleared so that the silence bit of the first render cannot be taken for one set by the
    // second.
    flags = 0;
    EXPECT_EQ(adapter.render(&flags, au::TimeStamp{64.0}, 0, 64, &list), au::kNoErr);
    EXPECT_FALSE(flags & au::kRenderOutputIsSilence);
    EXPECT_EQ(adapter.event_queue().size(), 0u);  // handed over and emptied
}

TEST(AuRender, FiveOutputsEqualTheClapPluginWithTheTransportPlaying) {
    const AuBundle bundle;
    AuInstance instance(bundle, true);
    ASSERT_EQ(instance.open_status(), au::kNoErr);
    PlayingHost host;
    // Not on a block boundary: 1000003 = 1953 * 512 + 67.
    host.sample = 1000003.0;
    ASSERT_EQ(instance.set(au::kPropHostCallbacks, host.callbacks()), au::kNoErr);
    ASSERT_EQ(instance.set(au::kPropMaximumFramesPerSlice, kBlock), au::kNoErr);
    ASSERT_EQ(instance.set_parameter(kBeatId, 6.0f), au::kNoErr);  // beat number 7
    ASSERT_EQ(instance.initialize(), au::kNoErr);

    LoadedBundle clap;
    Instance reference(clap);
    ASSERT_TRUE(reference.activate(kRate, kBlock));
    EventList beat7;
    beat7.param(0, kBeatId, 6.0);

    // Both play until their beats have arrived and their fades are over.
    std::vector<float> left, right;
    Outputs outputs(kBlock);
    bool au_sounds = false, clap_sounds = false;
    int after_both = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (after_both < 2 && std::chrono::steady_clock::now() < deadline) {
        // Taken before either side runs and from the same host.sample the layer will query, so
        // both see one position.
        const abi::EventTransport transport = au::host_transport(host.callbacks(), kRate);
        ASSERT_EQ(instance.render(0, host.sample, kBlock, left, right), au::kNoErr);
        reference.process(outputs, kBlock, &beat7, &transport);
        // The parameter event goes out with the first block only; later passes send an empty list.
        beat7.clear();
        au_sounds = au_sounds || !silent(left);
        // Looks only at the first and last sample (511 is kBlock - 1). A block that is zero at
        // both points merely delays the count.
        clap_sounds = clap_sounds || outputs.at(0, 0, 0) != 0.0f || outputs.at(0, 0, 511) != 0.0f;
        // The block in which the later side first sounds counts as one, so the loop ends a single
        // block after it.
        if (au_sounds && clap_sounds) ++after_both;
        host.sample += kBlock;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Turns a run into the deadline into a failure, since the loop itself ends quietly.
    ASSERT_EQ(after_both, 2);

    // Blocks in a row, then a host jump: every element, every sample.
    for (int block = 0; block < 4; ++block) {
        if (block == 3) host.sample = 5.0e6 + 17.0;
        const abi::EventTransport transport = au::host_transport(host.callbacks(), kRate);
        reference.process(outputs, kBlock, nullptr, &transport);
        for (uint32_t element = 0; element < 5; ++element) {
            // All five elements are asked for at the same sample time and must come from the same
            // block, so host.sample may move only after this loop.
            ASSERT_EQ(instance.render(element, host.sample, kBlock, left, right), au::kNoErr);
            for (uint32_t i = 0; i < kBlock; ++i) {
                ASSERT_EQ(left[i], outputs.at(element, 0, i)) << "element " << element << " " << i;
                ASSERT_EQ(right[i], outputs.at(element, 1, i)) << "element " << element << " " << i;
            }
        }
        host.sample += kBlock;
    }
}

}  // namespace
}  // namespace daxen::testing

namespace daxen::testing {
namespace {

TEST(AuRender, OfflineRenderingSoundsFromTheFirstBlock) {
    const AuBundle bundle;
    AuInstance instance(bundle, true);
    PlayingHost host;
    ASSERT_EQ(instance.set(au::kPropHostCallbacks, host.callbacks()), au::kNoErr);
    // The type matters: set passes sizeof(T) as the property size, here 4 bytes.
    ASSERT_EQ(instance.set(au::kPropOfflineRender, uint32_t{1}), au::kNoErr);
    ASSERT_EQ(instance.set_parameter(kBeatId, 12.0f), au::kNoErr);
    ASSERT_EQ(instance.initialize(), au::kNoErr);
    std::vector<float> left, right;
    // There is no warm-up loop as in the real-time test, so the very first block has to carry
    // sound.
    ASSERT_EQ(instance.render(0, 0.0, kBlock, left, right), au::kNoErr);
    EXPECT_FALSE(silent(left));  // the block waited for its beat
}

}  // namespace
}  // namespace daxen::testing
