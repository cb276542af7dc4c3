// Proves that the music-device render call, all five elements and the host's events, neither
// allocates, frees nor waits on a lock in real time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../clap/clap_host.hpp"
#include "counting_locks.hpp"
#include "stand_in_host.hpp"

namespace daxen::testing {
namespace {

constexpr uint32_t kBlock = 512;

// The host's render buffers: two single-channel buffers, or one interleaved pair.
struct RenderBuffers {
    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
    std::vector<float> pair = std::vector<float>(2 * kBlock);
    au::AudioBufferList split{
        2, {{1, kBlock * sizeof(float), left.data()}, {1, kBlock * sizeof(float), right.data()}}};
    au::AudioBufferList interleaved{1, {{2, 2 * kBlock * sizeof(float), pair.data()}, {}}};
};

// The real worker builds while a host thread sets parameters and plays notes and MIDI as fast
// as it can; the render thread's calls are counted, each block of every element.
TEST(AuAllocationFree, RenderNeverAllocatesFreesOrLocks) {
    const AuBundle bundle;
    AuInstance instance(bundle, true);
    ASSERT_EQ(instance.open_status(), au::kNoErr);
    PlayingHost host;
    ASSERT_EQ(instance.set(au::kPropHostCallbacks, host.callbacks()), au::kNoErr);
    ASSERT_EQ(instance.set(au::kPropMaximumFramesPerSlice, kBlock), au::kNoErr);
    ASSERT_EQ(instance.initialize(), au::kNoErr);

    // The counters see what the library does: a host change locks, a saved state allocates.
    {
        const long locks_before = locks_counted.load();
        const long allocations_before = counted.load();
        const CountingScope scope;
        ASSERT_EQ(instance.set_parameter(kMusicId, 0.5f), au::kNoErr);
        au::PlistDict saved;
        ASSERT_EQ(instance.get(au::kPropClassInfo, saved), au::kNoErr);
        EXPECT_GT(locks_counted.load(), locks_before);
        EXPECT_GT(counted.load(), allocations_before);
    }

    // The first beat plays before counting starts, so the counted blocks mix real samples.
    RenderBuffers buffers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool sounds = false;
    while (!sounds && std::chrono::steady_clock::now() < deadline) {
        uint32_t flags = 0;
        ASSERT_EQ(instance.render_list(0, host.sample, kBlock, buffers.split, &flags), au::kNoErr);
        for (const float s : buffers.left) sounds = sounds || s != 0.0f;
        host.sample += kBlock;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(sounds);

    std::atomic<bool> done{false};
    std::thread host_thread([&] {
        for (int i = 0; !done.load(); ++i) {
            instance.set_parameter(kDrumsId, static_cast<float>(i % 10) * 0.1f, i % 300);
            if (i % 64 == 0) instance.set_parameter(kBeatId, static_cast<float>(i / 64 % 5));
            instance.midi(0x90, 60, 100, i % 500);
            uint32_t note = 0;
            instance.start_note(62.0f, 90.0f, note, i % 400);
            instance.midi(0x80, 60, 0, 511);
            instance.stop_note(note, 511);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    const long allocations_before = counted.load();
    const long locks_before = locks_counted.load();
    int silent_blocks = 0;
    for (int block = 0; block < 4000; ++block) {
        if (block % 500 == 499) host.sample += 1.0e6;  // the host jumps
        au::AudioBufferList& list = block % 2 == 0 ? buffers.split : buffers.interleaved;
        for (uint32_t element = 0; element < 5; ++element) {
            uint32_t flags = 0;
            au::Status status;
            {
                const CountingScope scope;
                status = instance.render_list(element, host.sample, kBlock, list, &flags);
            }
            ASSERT_EQ(status, au::kNoErr);
            if (element == 0 && (flags & au::kRenderOutputIsSilence)) ++silent_blocks;
        }
        host.sample += kBlock;
        if (block % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    done = true;
    host_thread.join();
    EXPECT_EQ(counted.load() - allocations_before, 0) << "allocations or releases in render";
    EXPECT_EQ(locks_counted.load() - locks_before, 0) << "locks waited on in render";
    // A block whose events were being written is silent; most are not.
    EXPECT_LT(silent_blocks, 2000);
}

}  // namespace
}  // namespace daxen::testing
