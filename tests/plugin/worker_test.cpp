// The beat building worker: hand-over, failed builds, ordering, sharing and its lifetime.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "render_rig.hpp"

namespace daxen {
namespace {

using test::key;
using test::synthetic_content;

std::size_t thread_count() {
    // Some runtimes (the thread sanitizer's) start a helper thread with the first thread
    // created; have that happen before anything is counted.
    static const bool warmed_up = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmed_up;
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

std::string thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

BeatRequest slot_key(BeatPlugin& plugin) {
    const std::lock_guard lock(plugin.hand_over_slot()->mutex);
    const auto& beat = plugin.hand_over_slot()->beat;
    return beat ? beat->request : BeatRequest{};
}

// A build that waits at a gate the test opens, and counts what it built.
struct GatedBuild {
    std::mutex mutex;
    std::vector<BeatRequest> built;
    std::atomic<bool> open{true};
    std::atomic<int> waiting{0};

    BuildFunction function() {
        return [this](const BeatRequest& request) {
            ++waiting;
            while (!open) std::this_thread::yield();
            --waiting;
            const std::lock_guard lock(mutex);
            built.push_back(request);
            return synthetic_content(4);
        };
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return built.size();
    }
};

TEST(BuildBeat, HandsOverAPlayableBeatAndDropsEveryOtherOutcome) {
    BeatSlot slot;
    build_beat([](const BeatRequest&) { return synthetic_content(10); }, slot, key(2, 5, 0.0f));
    ASSERT_NE(slot.beat, nullptr);
    EXPECT_EQ(slot.beat->request, key(2, 5, 0.0f));  // no host tempo stays 0 in the key
    EXPECT_EQ(slot.beat->frames, 10u);
    const Beat* kept = slot.beat.get();

    const struct {
        const char* what;
        BuildFunction build;
    } failures[] = {
        {"out of memory", [](const BeatRequest&) -> BeatContent { throw std::bad_alloc(); }},
        {"any exception", [](const BeatRequest&) -> BeatContent { throw std::runtime_error("x"); }},
        {"zero frames", [](const BeatRequest&) { return BeatContent{}; }},
        {"short stem",
         [](const BeatRequest&) {
             BeatContent c = synthetic_content(10);
             c.stems[3].pop_back();
             return c;
         }},
        {"no build function", BuildFunction{}},
    };
    for (const auto& f : failures) {
        build_beat(f.build, slot, key(2, 6));
        EXPECT_EQ(slot.beat.get(), kept) << f.what;
    }

    build_beat([](const BeatRequest&) { return synthetic_content(3); }, slot, key(2, 7));
    ASSERT_NE(slot.beat, nullptr);
    EXPECT_EQ(slot.beat->request, key(2, 7));
}

TEST(Worker, BuildsEveryRequestInOrderOnOneNamedThreadSharedByInstances) {
    const std::size_t baseline = thread_count();
    std::mutex mutex;
    std::vector<std::int32_t> order;
    std::vector<std::thread::id> threads;
    std::vector<std::string> names;
    const BuildFunction build = [&](const BeatRequest& request) {
        const std::lock_guard lock(mutex);
        order.push_back(request.beat_number);
        threads.push_back(std::this_thread::get_id());
        names.push_back(thread_name());
        return synthetic_content(4);
    };
    {
        BeatPlugin a(build);
        BeatPlugin b(build);
        EXPECT_TRUE(worker_running());
        EXPECT_EQ(thread_count(), baseline + 1);
        for (const auto& [plugin, request] :
             {std::pair{&a, key(0, 1)}, {&a, key(0, 2)}, {&b, key(1, 3)}, {&a, key(0, 4)}}) {
            EXPECT_TRUE(plugin->poster()(request));
        }
        ASSERT_TRUE(eventually([&] {
            const std::lock_guard lock(mutex);
            return order.size() == 4;
        }));
        EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 3, 4}));
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(names[i], "bg-worker");
            EXPECT_EQ(threads[i], threads[0]);
        }
        // The build returns before its beat reaches the slot.
        EXPECT_TRUE(eventually([&] { return slot_key(a) == key(0, 4); }));
        EXPECT_TRUE(eventually([&] { return slot_key(b) == key(1, 3); }));
    }
    EXPECT_FALSE(worker_running());
    EXPECT_TRUE(eventually([&] { return thread_count() == baseline; }));
}

TEST(Worker, OnlyTheBeatOfTheLastPostedKeyIsPlayed) {
    GatedBuild gate;
    gate.open = false;
    test::Rig rig;
    BeatPlugin plugin(gate.function());
    plugin.parameters()->beat.set_plain(3.0f);
    // Beats 1 and 2 are built before 3, which the render loop asks for.
    plugin.poster()(key(0, 1));
    plugin.poster()(key(0, 2));
    const ProcessContext context{rig.transport, {}, plugin.poster()};
    plugin.process(rig.block.mix(), rig.block.stems(), 64, context);
    ASSERT_EQ(plugin.last_requested(), key(0, 3));
    gate.open = true;
    ASSERT_TRUE(eventually([&] {
        plugin.process(rig.block.mix(), rig.block.stems(), 64, context);
        const Beat* playing = plugin.playing();
        EXPECT_TRUE(playing == nullptr || playing->request == key(0, 3));
        return playing != nullptr;
    }));
    EXPECT_EQ(gate.count(), 3u);
}

TEST(Worker, FailedBuildsAreDroppedAndTheWorkerCarriesOn) {
    std::atomic<int> built{0};
    BeatPlugin plugin([&](const BeatRequest& request) -> BeatContent {
        if (request.beat_number == 2) throw std::bad_alloc();
        if (request.sample_rate == 0.0f) return BeatContent{};  // nothing to play
        ++built;
        return synthetic_content(4);
    });
    plugin.poster()(key(0, 1));
    ASSERT_TRUE(eventually([&] { return built == 1; }));
    plugin.poster()(key(0, 2));
    plugin.poster()(key(0, 3, 0.0f, 0.0f));
    plugin.poster()(key(0, 4));
    ASSERT_TRUE(eventually([&] { return built == 2; }));
    ASSERT_TRUE(eventually([&] { return slot_key(plugin) == key(0, 4); }));
}

TEST(Worker, QueuedRequestsOfADestroyedInstanceAreDropped) {
    GatedBuild kept_build;
    GatedBuild dropped_build;
    kept_build.open = false;
    BeatPlugin kept(kept_build.function());
    kept.poster()(key(0, 1));
    ASSERT_TRUE(eventually([&] { return kept_build.waiting == 1; }));
    {
        BeatPlugin dropped(dropped_build.function());
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(dropped.poster()(key(0, 10 + i)));
    }
    kept.poster()(key(0, 2));
    kept_build.open = true;
    ASSERT_TRUE(eventually([&] { return kept_build.count() == 2; }));
    EXPECT_EQ(dropped_build.count(), 0u);
}

TEST(Worker, FullQueueRefusesAtOnce) {
    GatedBuild gate;
    gate.open = false;
    BeatPlugin plugin(gate.function());
    ASSERT_TRUE(plugin.poster()(key(0, 1)));
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
    for (std::size_t i = 0; i < kWorkerQueueCapacity; ++i) {
        ASSERT_TRUE(plugin.poster()(key(0, 2))) << i;
    }
    EXPECT_FALSE(plugin.poster()(key(0, 3)));
    gate.open = true;
    ASSERT_TRUE(eventually([&] { return gate.count() == 1 + kWorkerQueueCapacity; }));
    EXPECT_TRUE(plugin.poster()(key(0, 4)));
}

TEST(Worker, ShutdownStopsTheThreadAndALaterInstanceStartsItAgain) {
    GatedBuild gate;
    {
        BeatPlugin plugin(gate.function());
        shutdown_worker();
        EXPECT_FALSE(worker_running());
        EXPECT_FALSE(plugin.poster()(key(0, 1)));
    }
    BeatPlugin plugin(gate.function());
    EXPECT_TRUE(worker_running());
    EXPECT_TRUE(plugin.poster()(key(0, 2)));
    ASSERT_TRUE(eventually([&] { return gate.count() == 1; }));
}

TEST(Worker, InstancesMadeAndDestroyedWithBuildsQueuedLeaveNothingBehind) {
    const std::size_t baseline = thread_count();
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    std::atomic<int> built{0};
    for (int i = 0; i < 200; ++i) {
        BeatPlugin plugin([&built, token](const BeatRequest&) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            ++built;
            return synthetic_content(1000);
        });
        for (int r = 1; r <= 5; ++r) plugin.poster()(key(0, r));
        if (i % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    token.reset();
    EXPECT_TRUE(watch.expired());  // every handler, and the build it held, is gone
    EXPECT_FALSE(worker_running());
    EXPECT_TRUE(eventually([&] { return thread_count() == baseline; }));
    EXPECT_LT(built, 1000);  // most queued builds were dropped, not run
}

}  // namespace
}  // namespace daxen
