// Builds shared out over the engine's threads: the pool itself, and beats that keep every bit
// whatever the thread count. Run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib.hpp"
#include "pool/thread_pool.hpp"
#include "sha256.hpp"

namespace daxen {
namespace {

TEST(ThreadPool, RunsEveryTaskOnceOnNamedThreadsAndStopsThemAll) {
    ThreadPool pool("test-pool");
    EXPECT_EQ(pool.started(), 0u);
    for (const unsigned threads : {1u, 2u, 5u, 8u}) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " tasks");
            std::vector<std::atomic<int>> runs(count);
            std::atomic<int> foreign{0};
            const std::thread::id caller = std::this_thread::get_id();
            pool.run(count, threads, [&](std::size_t i) {
                runs[i].fetch_add(1);
                if (std::this_thread::get_id() == caller) return;
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                if (std::string(name).rfind("test-pool-", 0) == 0) foreign.fetch_add(1);
            });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
            if (threads == 1) {
                EXPECT_EQ(foreign.load(), 0);
            }
        }
    }
    EXPECT_EQ(pool.started(), 7u);  // the widest job asked for 7 helpers beside the caller
    pool.stop();
    EXPECT_EQ(pool.started(), 0u);
    // A later job starts them again.
    std::atomic<int> total{0};
    pool.run(10, 3, [&](std::size_t) { total.fetch_add(1); });
    EXPECT_EQ(total.load(), 10);
    EXPECT_EQ(pool.started(), 2u);
}

TEST(ThreadPool, ATaskExceptionReachesTheCallerAfterTheJob) {
    ThreadPool pool("test-pool");
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(64, 4,
                          [&](std::size_t i) {
                              ran.fetch_add(1);
                              if (i == 5) throw std::runtime_error("task 5");
                          }),
                 std::runtime_error);
    EXPECT_GE(ran.load(), 6);
    // The pool is usable afterwards.
    std::atomic<int> total{0};
    pool.run(8, 4, [&](std::size_t) { total.fetch_add(1); });
    EXPECT_EQ(total.load(), 8);
}

TEST(ThreadPool, CallersSharingThePoolEachGetAllTheirTasks) {
    ThreadPool pool("test-pool");
    constexpr int kCallers = 4;
    std::array<std::atomic<int>, kCallers> done{};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            for (int job = 0; job < 20; ++job) {
                pool.run(16, 4, [&](std::size_t) { done[c].fetch_add(1); });
            }
        });
    }
    for (std::thread& t : callers) t.join();
    for (int c = 0; c < kCallers; ++c) EXPECT_EQ(done[c].load(), 20 * 16) << c;
}

bool same_stems(const Stems& a, const Stems& b) {
    for (std::size_t s = 0; s < kStemCount; ++s) {
        if (a[s].size() != b[s].size()) return false;
        if (std::memcmp(a[s].data(), b[s].data(), a[s].size() * sizeof(float)) != 0) return false;
    }
    return true;
}

// Each thread count cuts the loop at other frames, so a voice crossing a cut, a cut inside a
// voice's release or its filter, and the order of voices summed at a cut all show.
TEST(ParallelBuild, EveryThreadCountGivesTheSingleThreadedBytes) {
    const Bank& bank = shared_bank();
    for (const std::uint64_t sound : {0u, 3u, 6u}) {
        SCOPED_TRACE(sound);
        const MakeOutput one = make(bank, sound, 40, std::nullopt, 8000.0f);
        for (unsigned threads = 2; threads <= 8; ++threads) {
            const MakeOutput many =
                make(bank, sound, 40, std::nullopt, 8000.0f, MakeSettings{threads});
            EXPECT_TRUE(same_stems(one.stems, many.stems)) << threads << " threads";
        }
    }
}

// On many threads the stop check is asked from the pool's threads as well; asking changes no
// byte, and a yes on any of them ends the build with BuildStopped on the calling thread.
TEST(ParallelBuild, AStopOnAnyThreadEndsTheBuildOnTheCaller) {
    const Bank& bank = shared_bank();
    const MakeOutput one = make(bank, 3, 40, std::nullopt, 8000.0f);
    std::atomic<std::size_t> asked{0};
    std::mutex askers_mutex;
    std::set<std::thread::id> askers;
    MakeSettings counting{4};
    counting.stop = StopCheck([&] {
        ++asked;
        const std::lock_guard<std::mutex> lock(askers_mutex);
        askers.insert(std::this_thread::get_id());
        return false;
    });
    const MakeOutput checked = make(bank, 3, 40, std::nullopt, 8000.0f, counting);
    EXPECT_TRUE(same_stems(one.stems, checked.stems));
    EXPECT_GT(asked.load(), 100u);
    EXPECT_GE(askers.size(), 2u);
    for (const std::size_t yes_from : {std::size_t{1}, asked.load() / 4, asked.load() / 2}) {
        std::atomic<std::size_t> n{0};
        MakeSettings stopping{4};
        stopping.stop = StopCheck([&] { return ++n >= yes_from; });
        EXPECT_THROW(make(bank, 3, 40, std::nullopt, 8000.0f, stopping), BuildStopped) << yes_from;
    }
}

struct Row {
    std::uint64_t sound;
    std::int32_t beat;
    float tempo;
    float rate;
    std::array<const char*, 4> digests;
};

// clang-format off
const Row kRows[] = {
#include "beat_digests.inc"
};
// clang-format on

// A few rows of the beat-stability table on many threads, short enough for the sanitizers.
TEST(ParallelBuild, ShortStabilityTableOnEightThreads) {
    for (const std::size_t index : {std::size_t{1}, std::size_t{27}, std::size_t{46}}) {
        const Row& row = kRows[index % std::size(kRows)];
        SCOPED_TRACE(testing::Message() << "row " << index);
        const std::optional<float> tempo =
            row.tempo > 0.0f ? std::optional(row.tempo) : std::nullopt;
        const MakeOutput out =
            make(shared_bank(), row.sound, row.beat, tempo, row.rate, MakeSettings{8});
        for (std::size_t s = 0; s < kStemCount; ++s) {
            EXPECT_EQ(test::sha256_hex(out.stems[s]), row.digests[s]) << "stem " << s;
        }
    }
}

}  // namespace
}  // namespace daxen
