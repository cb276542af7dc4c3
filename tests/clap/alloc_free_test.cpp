// Proves that the CLAP process call, events and all, neither allocates, frees nor waits on a
// lock in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clap_host.hpp"
#include "counting_locks.hpp"

namespace daxen::testing {
namespace {

// Parameter values and modulations, notes at offsets and raw MIDI, a moving transport, and
// the real worker building beats meanwhile: nothing on the audio path allocates or locks.
TEST(ClapAllocationFree, ProcessWithEventsNeverAllocatesFreesOrLocks) {
    LoadedBundle bundle;
    // No thread check: a debug build asks it on every call, and the test host's answer takes
    // the host's own lock.
    TestHost host({.thread_check = false});
    Instance instance(bundle, host.host());
    ASSERT_TRUE(instance.activate(48000.0, 256));
    Outputs outputs(256);
    constexpr int kPatterns = 8;
    EventList events[kPatterns];
    for (int p = 0; p < kPatterns; ++p) {
        events[p].param(0, kBeatId, static_cast<double>(p * 7));
        events[p].param(0, kMusicId, 0.1 * p);
        events[p].modulation(0, kDrumsId, -0.1 * p);
        events[p].modulation(0, kSoundId, p % 3, p);
        events[p].note(abi::kEventNoteOn, static_cast<uint32_t>(p * 30), 60);
        events[p].midi(static_cast<uint32_t>(p * 31), 0x90, 62, 100);
        events[p].note(abi::kEventNoteOff, 255, 60);
        events[p].midi(255, 0x80, 62, 0);
        events[p].list();  // the test host's own list is built outside the count
    }
    abi::Process process{};
    process.steady_time = -1;
    process.frames_count = 256;
    process.audio_outputs = outputs.buffers.data();
    process.audio_outputs_count = static_cast<uint32_t>(outputs.buffers.size());
    const abi::Plugin* plugin = instance.plugin();
    plugin->process(plugin, &process);  // first block: lazy set-up, not counted

    // The counts see what the library does: saving a state builds its document, and a second
    // instance joins the shared worker under its lock.
    const long at_start = counted.load();
    const long locks_at_start = locks_counted.load();
    {
        const CountingScope scope;
        const Instance second(bundle, host.host());
        const abi::OutputStream discard{nullptr,
                                        [](const abi::OutputStream*, const void*, uint64_t size) {
                                            return static_cast<int64_t>(size);
                                        }};
        instance.extension<abi::PluginState>("clap.state")->save(plugin, &discard);
    }
    ASSERT_GT(counted.load(), at_start);
    ASSERT_GT(locks_counted.load(), locks_at_start);

    const long before = counted.load();
    const long locks_before = locks_counted.load();
    for (int block = 0; block < 4000; ++block) {
        const abi::EventTransport transport = playing_transport(block * 256, 48000.0, 120.0);
        process.transport = block % 3 == 0 ? nullptr : &transport;
        process.in_events = events[block % kPatterns].list();
        {
            const CountingScope scope;
            ASSERT_EQ(plugin->process(plugin, &process), abi::kProcessContinue);
        }
        if (block % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(counted.load() - before, 0) << "allocations or releases in process";
    EXPECT_EQ(locks_counted.load() - locks_before, 0) << "locks waited on in process";
}

}  // namespace
}  // namespace daxen::testing
