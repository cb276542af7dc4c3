// Proves that the LV2 run function neither allocates, frees nor waits on a lock, through
// take-overs, notes, host positions and control changes, with the real beat builds arriving
// meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "lv2_host.hpp"

// Counts allocations, releases and blocking locks of the thread that asks; the replaced
// functions serve the plug-in library the test loads as well.
#include "counting_locks.hpp"

namespace daxen::lv2test {
namespace {

constexpr uint32_t kBlock = 256;
constexpr int64_t kProbeFrame = 30000;

// The plug-in writes its state document into a string of its own: the counter must see that.
TEST(Lv2AllocationFree, TheCounterSeesThePluginLibrary) {
    World world;
    Instance instance(world, 44100.0);
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance.lilv(), LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    const auto store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
        return LV2_STATE_SUCCESS;
    };
    const long before = counted;
    {
        const CountingScope scope;
        state->save(lilv_instance_get_handle(instance.lilv()), store, nullptr, 0, nullptr);
    }
    EXPECT_GT(counted - before, 0);
    // Making an instance waits on locks (the worker's, the shared bank's): the lock counter
    // sees them.
    const long locks_before = locks_counted;
    {
        const CountingScope scope;
        Instance probe(world, 44100.0);
    }
    EXPECT_GT(locks_counted - locks_before, 0);
}

TEST(Lv2AllocationFree, RunNeverAllocatesFreesOrLocks) {
    World world;
    Instance instance(world, 44100.0, {}, kBlock);
    ASSERT_TRUE(instance.created());
    instance.activate();

    long runs = 0;
    int64_t host_frame = 0;
    // One block of the varied traffic a host sends; only the run itself is counted.
    const auto block = [&](bool probe) {
        instance.begin_events();
        if (probe) {
            instance.position(kProbeFrame, 1.0f, 120.0f);
        } else if (runs % 40 == 0) {
            host_frame = (runs / 40) % 2 == 0 ? host_frame + 100000 : host_frame;
            instance.position(host_frame, (runs / 80) % 3 == 2 ? 0.0f : 1.0f, 120.0f);
        }
        if (runs % 17 == 0) instance.midi(runs % kBlock, 0x90, 36, 100);
        if (runs % 29 == 0) instance.midi(kBlock - 1, 0x80, 36, 0);
        if (runs % 31 == 0) instance.midi(3, 0xB0, 7, 1);
        instance.control(static_cast<uint32_t>(2 + runs % 4)) =
            0.125f * static_cast<float>(runs % 16);
        {
            const CountingScope scope;
            instance.run(probe ? kBlock
                               : static_cast<uint32_t>(runs % 5 == 0 ? 0 : 17 + runs % 230));
        }
        ++runs;
        if (probe) return std::vector<float>(instance.audio(0).begin(), instance.audio(0).end());
        if (runs % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return std::vector<float>{};
    };
    // Gains at full level for the probes, which compare the mix at one host position.
    const auto probe = [&] {
        for (uint32_t i = 0; i < 4; ++i) instance.control(2 + i) = 1.0f;
        block(false);
        return block(true);
    };
    const auto until_changed = [&](const std::vector<float>& from) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            for (int i = 0; i < 50; ++i) block(false);
            const std::vector<float> now = probe();
            if (now != from) return now;
        }
        return from;
    };

    const long before = counted;
    const long locks_before = locks_counted;
    const std::vector<float> silence = probe();
    const std::vector<float> first = until_changed(silence);
    ASSERT_NE(first, silence) << "no beat arrived";
    instance.control(1) = 2.0f;  // Beat number: a second build and a take-over
    const std::vector<float> second = until_changed(first);
    EXPECT_NE(second, first) << "the second beat was not taken over";
    EXPECT_EQ(counted - before, 0) << "allocations or releases inside run";
    EXPECT_EQ(locks_counted - locks_before, 0) << "locks waited on inside run";
    EXPECT_GE(runs, 200);
}

}  // namespace
}  // namespace daxen::lv2test
