// The beat building worker: hand-over, failed builds, ordering and skipping, sharing and its
// lifetime.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "render_rig.hpp"
#include "stop_check.hpp"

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

// A beat the worker lets go of goes to the recycle hook, never a beat still in the slot; once
// the worker has had nothing to do for a while after a build, the idle hook runs, once.
std::atomic<int> g_recycled_frames{0};
std::atomic<int> g_idle_runs{0};

TEST(Worker, DroppedBeatsGoToTheRecycleHookAndAnIdleWorkerRunsItsIdleHook) {
    set_worker_recycle_hook(
        [](BeatStems&& stems) noexcept { g_recycled_frames += int(stems[0].size() / 2); });
    set_worker_idle_hook([]() noexcept { ++g_idle_runs; });
    {
        BeatSlot slot;
        build_beat([](const BeatRequest&) { return synthetic_content(10); }, slot, key(2, 5));
        EXPECT_EQ(g_recycled_frames, 0);  // nothing was displaced
        build_beat([](const BeatRequest&) { return synthetic_content(3); }, slot, key(2, 6));
        EXPECT_EQ(g_recycled_frames, 10);
        EXPECT_EQ(slot.beat->frames, 3u);

        BeatPlugin plugin([](const BeatRequest&) { return synthetic_content(4); });
        ASSERT_TRUE(plugin.poster()(key(1, 1)));
        ASSERT_TRUE(eventually([&] { return g_idle_runs == 1; }));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(g_idle_runs, 1);  // nothing built since
    }
    set_worker_recycle_hook(nullptr);
    set_worker_idle_hook(nullptr);
}

// Requests run one at a time in posting order; one that a newer request of the same instance
// queued behind it has superseded is skipped, whatever the other instances posted.
TEST(Worker, RunsRequestsInOrderOnOneNamedThreadAndSkipsSupersededOnes) {
    const std::size_t baseline = thread_count();
    std::mutex mutex;
    std::vector<std::int32_t> order;
    std::vector<std::thread::id> threads;
    std::vector<std::string> names;
    std::atomic<bool> open{false};
    std::atomic<int> running{0};
    const BuildFunction build = [&](const BeatRequest& request) {
        ++running;
        while (!open) std::this_thread::yield();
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
        EXPECT_TRUE(a.poster()(key(0, 1)));
        ASSERT_TRUE(eventually([&] { return running == 1; }));  // 1 is being built
        for (const auto& [plugin, request] :
             {std::pair{&a, key(0, 2)}, {&b, key(1, 3)}, {&b, key(1, 5)}, {&a, key(0, 4)}}) {
            EXPECT_TRUE(plugin->poster()(request));
        }
        open = true;
        ASSERT_TRUE(eventually([&] { return slot_key(a) == key(0, 4); }));
        ASSERT_TRUE(eventually([&] { return slot_key(b) == key(1, 5); }));
        const std::lock_guard lock(mutex);
        EXPECT_EQ(order, (std::vector<std::int32_t>{1, 5, 4}));
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(names[i], "bg-worker");
            EXPECT_EQ(threads[i], threads[0]);
        }
        // Every request, built or skipped, is counted as finished in its instance's slot.
        const std::lock_guard slot_lock(a.hand_over_slot()->mutex);
        EXPECT_EQ(a.hand_over_slot()->finished, 3u);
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
    // Beat 1 is being built when 2 and then 3, which the render loop asks for, are posted:
    // 2 is skipped, 3 built next.
    plugin.poster()(key(0, 1));
    ASSERT_TRUE(eventually([&] { return gate.waiting == 1; }));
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
    EXPECT_EQ(gate.count(), 2u);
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
    // The refused post supersedes nothing: the last queued request is still built.
    ASSERT_TRUE(eventually([&] { return slot_key(plugin) == key(0, 2); }));
    EXPECT_EQ(gate.count(), 2u);
    EXPECT_TRUE(plugin.poster()(key(0, 4)));
    ASSERT_TRUE(eventually([&] { return gate.count() == 3; }));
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

// Collects what the plug-in object logs.
struct LogLines {
    std::mutex mutex;
    std::vector<std::string> lines;

    LogSink sink() {
        return LogSink{[](void* self, const char* line) noexcept {
                           auto* me = static_cast<LogLines*>(self);
                           const std::lock_guard lock(me->mutex);
                           me->lines.emplace_back(line);
                       },
                       this};
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return lines.size();
    }
};

// Offline, the block that asks for a beat plays it: a slow build is waited for, the first
// block already sounds, and a changed key sounds in the very block that posts it.
TEST(Offline, ProcessWaitsForTheBeatItAskedFor) {
    std::atomic<int> builds{0};
    BeatPlugin plugin([&](const BeatRequest& request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ++builds;
        return synthetic_content(1000 + static_cast<std::uint64_t>(request.beat_number));
    });
    plugin.activate(44100.0);
    plugin.reset();
    plugin.set_offline(true);
    test::Block block(16384);
    Transport transport;
    const std::vector<NoteEvent> on{test::note_on()};
    plugin.process(block.mix(), block.stems(), 512, ProcessContext{transport, on, plugin.poster()});
    ASSERT_NE(plugin.playing(), nullptr);
    EXPECT_EQ(plugin.playing()->request, key(0, 1));
    EXPECT_EQ(block.mix_l()[0], test::synthetic_mix(0, 1.0f / 220.5f));

    plugin.parameters()->beat.set_plain(7.0f);
    const std::vector<NoteEvent> none;
    plugin.process(block.mix(), block.stems(), 11025,
                   ProcessContext{transport, none, plugin.poster()});
    plugin.process(block.mix(), block.stems(), 64,
                   ProcessContext{transport, none, plugin.poster()});
    ASSERT_NE(plugin.playing(), nullptr);
    EXPECT_EQ(plugin.playing()->request, key(0, 7));
    EXPECT_EQ(builds, 2);
}

// A wait is bounded: when it runs out the block plays what it has, one line is logged, and
// later blocks do not wait for that key again. A build that fails ends the wait at once.
TEST(Offline, AWaitRunsOutOnceWithOneLogLineAndAFailedBuildEndsIt) {
    GatedBuild gate;
    gate.open = false;
    LogLines log;
    BeatPlugin plugin(gate.function());
    plugin.set_log(log.sink());
    plugin.set_offline_wait_limit(std::chrono::milliseconds(50));
    plugin.activate(44100.0);
    plugin.set_offline(true);
    test::Rig rig;
    const ProcessContext context{rig.transport, {}, plugin.poster()};
    plugin.process(rig.block.mix(), rig.block.stems(), 64, context);
    EXPECT_EQ(plugin.playing(), nullptr);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.lines[0].find("not ready after 50 ms"), std::string::npos) << log.lines[0];
    for (int b = 0; b < 20; ++b) plugin.process(rig.block.mix(), rig.block.stems(), 64, context);
    EXPECT_EQ(log.count(), 1u);
    gate.open = true;
    ASSERT_TRUE(eventually([&] {
        plugin.process(rig.block.mix(), rig.block.stems(), 64, context);
        return plugin.playing() != nullptr;
    }));

    BeatPlugin failing([](const BeatRequest&) -> BeatContent { throw std::bad_alloc(); });
    failing.set_log(log.sink());
    failing.set_offline_wait_limit(std::chrono::minutes(10));
    failing.activate(44100.0);
    failing.set_offline(true);
    const ProcessContext failing_context{rig.transport, {}, failing.poster()};
    failing.process(rig.block.mix(), rig.block.stems(), 64, failing_context);
    EXPECT_EQ(failing.playing(), nullptr);
    EXPECT_EQ(log.count(), 1u);
}

// Browsing fast: 40 Beat number changes, each posted, then 32 reactivations at rates up to
// 192000 Hz, each posting again. Only the build running at the last post and the last key's
// own build stand between the last post and its beat playing.
TEST(Worker, TheLastKeyPlaysAfterAtMostTwoBuildsHoweverManyCameBefore) {
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    BeatPlugin plugin([&](const BeatRequest&) {
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
        return synthetic_content(64);
    });
    plugin.activate(48000.0);
    plugin.reset();
    test::Block block(16384);
    Transport transport;
    const std::vector<NoteEvent> none;
    struct Counted {
        BeatPoster inner;
        int posts = 0;
        int finished_at_last_post = 0;
        std::atomic<int>* finished;
    } counted{plugin.poster(), 0, 0, &finished};
    const BeatPoster poster{[](void* self, const BeatRequest& request) noexcept {
                                auto* c = static_cast<Counted*>(self);
                                ++c->posts;
                                c->finished_at_last_post = c->finished->load();
                                return c->inner(request);
                            },
                            &counted};
    const ProcessContext context{transport, none, poster};
    for (int change = 0; change < 40; ++change) {
        plugin.parameters()->beat.set_plain(static_cast<float>(2 + change));
        plugin.process(block.mix(), block.stems(), 12000, context);  // 0.25 s: posts every block
    }
    ASSERT_EQ(counted.posts, 40);
    const double rates[] = {44100.0,  96000.0, 192000.0, 88200.0,
                            176400.0, 48000.0, 22050.0,  64000.0};
    for (int cycle = 0; cycle < 32; ++cycle) {
        const double rate = rates[cycle % 8];
        plugin.activate(rate);
        plugin.reset();
        const int before = counted.posts;
        while (counted.posts == before) plugin.process(block.mix(), block.stems(), 16384, context);
    }
    ASSERT_EQ(counted.posts, 40 + 32);
    const BeatRequest last = plugin.last_requested();
    ASSERT_TRUE(eventually([&] {
        plugin.process(block.mix(), block.stems(), 64, context);
        return plugin.playing() != nullptr && plugin.playing()->request == last;
    }));
    EXPECT_LE(finished - counted.finished_at_last_post, 2);
    EXPECT_LT(started, 40);  // most were skipped unbuilt
}

// A running build learns when its result can no longer be used: here its instance is
// destroyed while another instance keeps the worker running.
TEST(Worker, ARunningBuildIsToldToStopWhenItsInstanceGoes) {
    EXPECT_FALSE(build_should_stop());  // not a build: never asked to stop
    std::atomic<bool> started{false};
    std::atomic<bool> told{false};
    std::atomic<bool> other_told{false};
    BeatPlugin other([&](const BeatRequest&) {
        other_told = build_should_stop();
        return synthetic_content(4);
    });
    auto plugin = std::make_unique<BeatPlugin>([&](const BeatRequest&) -> BeatContent {
        started = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (build_should_stop()) {
                told = true;
                throw BuildStopped();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return synthetic_content(4);
    });
    plugin->poster()(key(0, 1));
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    EXPECT_FALSE(told.load());
    other.poster()(key(0, 2));  // queued behind the running build
    plugin.reset();
    EXPECT_TRUE(eventually([&] { return told.load(); }));
    // The other instance's build runs next and is not told to stop.
    ASSERT_TRUE(eventually([&] { return slot_key(other) == key(0, 2); }));
    EXPECT_FALSE(other_told.load());
}

// The same when a newer request of the same instance is queued: the running build's beat
// could never be taken over, so it stops and the newer one is built.
TEST(Worker, ARunningBuildIsToldToStopWhenANewerRequestOfItsInstanceIsQueued) {
    std::atomic<bool> started{false};
    std::atomic<bool> told{false};
    BeatPlugin plugin([&](const BeatRequest& request) -> BeatContent {
        if (request.beat_number == 1) {
            started = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!build_should_stop() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            told = build_should_stop();
            throw BuildStopped();
        }
        return synthetic_content(4);
    });
    plugin.poster()(key(0, 1));
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    plugin.poster()(key(0, 2));
    ASSERT_TRUE(eventually([&] { return slot_key(plugin) == key(0, 2); }));
    EXPECT_TRUE(told.load());
}

// The same when the worker itself is shut down with instances left (the library's exit).
TEST(Worker, ARunningBuildIsToldToStopAtShutdown) {
    std::atomic<bool> started{false};
    std::atomic<bool> told{false};
    BeatPlugin plugin([&](const BeatRequest&) -> BeatContent {
        started = true;
        while (!build_should_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        told = true;
        throw BuildStopped();
    });
    plugin.poster()(key(0, 1));
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    shutdown_worker();
    EXPECT_TRUE(told.load());
    EXPECT_FALSE(worker_running());
}

}  // namespace
}  // namespace daxen
