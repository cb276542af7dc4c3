// Proves that process neither allocates, frees nor waits on a lock, over thousands of busy
// blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin_fixture.hpp"

#include "counting_locks.hpp"

namespace daxen {
namespace {

using test::Block;

// A try-lock never waits, so only the lock counts.
TEST(AllocationFree, TheCountersSeeAllocationsAndLocksOnThisThreadOnly) {
    // Both counters are running totals, so the test compares differences and counts left by
    // earlier code do not matter.
    const long before = counted;
    const long locks_before = locks_counted;
    std::mutex mutex;
    {
        const CountingScope scope;
        // The new and its delete count as two, the malloc and free below as two more, which makes
        // the 4 expected after the scope.
        delete new int(1);
        std::free(std::malloc(8));
        mutex.lock();
        mutex.unlock();
        if (mutex.try_lock()) mutex.unlock();
    }
    EXPECT_EQ(counted - before, 4);
    EXPECT_EQ(locks_counted - locks_before, 1);
    // This thread opens no CountingScope, and the one above has closed before std::thread
    // allocates its own state, so both differences must stay at 4 and 1.
    std::thread([&] {
        delete new int(2);
        const std::lock_guard lock(mutex);
    }).join();
    EXPECT_EQ(counted - before, 4);
    EXPECT_EQ(locks_counted - locks_before, 1);
}

// Posts go to the real worker, whose stand-in builds arrive through the slot while the
// parameters, modulations, notes and transport keep changing. In real time nothing waits for
// a build: the first blocks run while the worker is held inside one.
TEST(AllocationFree, ProcessNeverAllocatesFreesOrWaits) {
    // Declared before the plug-in because the build callback reads it by reference: locals are
    // destroyed in reverse order, so the flag outlives the plug-in.
    std::atomic<bool> hold{true};
    BeatPlugin plugin([&hold](const BeatRequest& request) {
        while (hold.load()) std::this_thread::yield();
        return test::synthetic_content(500 + static_cast<std::uint64_t>(request.beat_number));
    });
    plugin.activate(44100.0);
    plugin.reset();
    BeatParams& params = *plugin.parameters();

    Block block(512);
    std::atomic<int> posts{0};
    struct Counted {
        BeatPoster inner;
        std::atomic<int>* posts;
    } counted_poster{plugin.poster(), &posts};
    // A lambda without captures converts to a plain function pointer, so its state travels through
    // the void pointer. Counting a post is one atomic increment, which adds no allocation or lock
    // to the measured scope.
    const BeatPoster poster{[](void* self, const BeatRequest& request) noexcept {
                                auto* c = static_cast<Counted*>(self);
                                c->posts->fetch_add(1);
                                return c->inner(request);
                            },
                            &counted_poster};
    const std::vector<NoteEvent> on{test::note_on()};
    const std::vector<NoteEvent> off{test::note_off(), test::note_off()};
    const std::vector<NoteEvent> none;

    const long before = counted;
    const long locks_before = locks_counted;
    {
        const Transport transport;
        const ProcessContext context{transport, on, poster};
        // The worker cannot finish a build until hold is cleared below, so a process call that
        // waited for one would hang here, and playing() must still be null afterwards.
        for (int b = 0; b < 500; ++b) {
            const CountingScope scope;
            plugin.process(block.mix(), block.stems(), 256, context);
        }
        EXPECT_EQ(plugin.playing(), nullptr);
        hold = false;
    }
    int blocks = 0;
    int take_overs = 0;
    const Beat* previous = nullptr;
    for (int round = 0; round < 40; ++round) {
        params.beat.set_plain(static_cast<float>(1 + round));
        params.sound.set_plain(static_cast<float>(round % 7));
        params.stem_gain(static_cast<std::size_t>(round % 4))
            .set_plain(0.25f * static_cast<float>(round % 8));
        params.stem_gain(static_cast<std::size_t>((round + 1) % 4))
            .set_modulation(round % 3 == 0 ? -0.5 : 0.0);
        // Has to equal the key that process derives from the parameters just set. The tempo is 0
        // because no transport in this test carries one.
        const BeatRequest wanted{static_cast<std::uint64_t>(round % 7), 1 + round, 0.0f, 44100.0f};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A round ends only when its own beat plays and the block count is a multiple of 50. As
        // each round asks for a new beat, it runs at least 50 blocks, so 40 rounds give the 2000
        // blocks expected at the end.
        while (plugin.playing() == nullptr || !(plugin.playing()->request == wanted) ||
               blocks % 50 != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "round " << round;
            Transport transport;
            transport.playing = (blocks / 200) % 2 == 1;
            // Playing starts at block 200, where the position is 200 * 256 - 1000 = 50200. It
            // advances by 256 a block whatever the frame count, so the host position also jumps
            // against the audio processed.
            if (transport.playing) transport.position_samples = blocks * 256 - 1000;
            const auto& notes = blocks % 37 == 0 ? on : (blocks % 53 == 0 ? off : none);
            // Every ninth block is empty. The others have at most 64 + 7 * 59 = 477 frames, which
            // stays within the 512 the buffers were made for.
            const std::uint32_t frames = blocks % 9 == 0 ? 0 : 64 + 7 * (blocks % 60);
            const ProcessContext context{transport, notes, poster};
            {
                // Covers process alone, so that the sleep, the clock and the assertions around it
                // cannot add to the counts.
                const CountingScope scope;
                plugin.process(block.mix(), block.stems(), frames, context);
            }
            ++blocks;
            if (plugin.playing() != previous) ++take_overs;
            previous = plugin.playing();
            if (blocks % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    EXPECT_EQ(counted - before, 0) << "allocations or releases inside process";
    EXPECT_EQ(locks_counted - locks_before, 0) << "locks waited on inside process";
    EXPECT_GE(blocks, 2000);
    EXPECT_GE(take_overs, 40);
    EXPECT_GE(posts, 40);
}

}  // namespace
}  // namespace daxen
