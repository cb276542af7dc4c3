// Proves that the VST3 process call neither allocates, frees nor waits on a lock, with notes,
// parameter changes and a moving transport, while the beat is built and taken over.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "counting_locks.hpp"
#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

bool sounds(const Outputs& outputs, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
        if (outputs.at(0, 0, i) != 0.0f) return true;
    }
    return false;
}

TEST(AllocationFree, ProcessNeverAllocatesFreesOrLocks) {
    Vst3Module module;
    // The counters see the library's own allocations and locks too.
    const long at_start = counted;
    const long locks_at_start = locks_counted;
    {
        const CountingScope scope;
        Vst3Instance probe(module);
    }
    ASSERT_GT(counted - at_start, 0);
    ASSERT_GT(locks_counted - locks_at_start, 0);

    Vst3Instance instance(module);
    instance.start(48000.0, 512);

    // Everything the host hands over is made before counting starts.
    Outputs outputs(512);
    EventList notes;
    notes.note_on(10, 60);
    notes.note_off(300, 60);
    EventList none;
    ParameterChanges changes;
    changes.set(kDrumsId, 0.5, 17);
    changes.set(kBeatId, 6.0 / 9998.0, 0);
    ParameterChanges no_changes;

    const long before = counted;
    const long locks_before = locks_counted;
    int blocks = 0;
    int sounding = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while ((sounding < 20 || blocks < 2000) && std::chrono::steady_clock::now() < deadline) {
        v3::ProcessContext context = playing_context(blocks * 256 - 1000, 48000.0);
        context.state = (blocks / 300) % 2 == 1 ? context.state : v3::kContextTempoValid;
        const uint32_t frames = blocks % 9 == 0 ? 0 : 64 + 7 * (blocks % 60);
        EventList& events = blocks % 37 == 0 ? notes : none;
        ParameterChanges& params = blocks % 101 == 0 ? changes : no_changes;
        {
            const CountingScope scope;
            ASSERT_EQ(instance.process(outputs, frames, &events, &params, &context), v3::kResultOk);
        }
        if (sounds(outputs, frames)) ++sounding;
        ++blocks;
        if (blocks % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(counted - before, 0) << "allocations or releases inside process";
    EXPECT_EQ(locks_counted - locks_before, 0) << "locks waited on inside process";
    EXPECT_GE(blocks, 2000);
    EXPECT_GT(sounding, 0) << "the beat never arrived";
}

}  // namespace
}  // namespace daxen::vst3test
