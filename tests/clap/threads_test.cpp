// The bundle under concurrent use: states loaded while the audio thread processes, and a
// library that can be unloaded once its instances are gone.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// The audio thread never waits for a state load; a load restarts playback between blocks.
TEST(ClapThreads, StatesLoadWhileTheAudioThreadProcesses) {
    LoadedBundle bundle;
    Instance instance(bundle);
    ASSERT_TRUE(instance.activate(48000.0, 256));
    const std::string first = instance.save();
    EventList change;
    change.param(0, kBeatId, 77.0);
    change.param(0, kMusicId, 0.5);
    instance.params().flush(instance.plugin(), change.list(), nullptr);
    const std::string second = instance.save();

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        Outputs outputs(256);
        int blocks = 0;
        while (!stop.load() || blocks < 100) {
            EventList events;
            events.note(blocks % 2 == 0 ? abi::kEventNoteOn : abi::kEventNoteOff, 0, 60);
            events.param(0, kDrumsId, (blocks % 10) / 10.0);
            if (instance.process(outputs, 256, &events) != abi::kProcessContinue) ++failures;
            ++blocks;
        }
    });
    for (int i = 0; i < 300; ++i) {
        if (!instance.load(i % 2 == 0 ? first : second)) ++failures;
        if (instance.save().size() < 100) ++failures;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
}

// Once the last instance is destroyed, the library's worker thread is gone, so the host may
// unload the library; loading it again works as the first time.
TEST(ClapThreads, LeavesNoThreadBehindAfterItsLastInstance) {
    const std::size_t before = thread_count();
    for (int round = 0; round < 2; ++round) {
        auto bundle = std::make_unique<LoadedBundle>();
        {
            Instance one(*bundle);
            Instance two(*bundle);
            ASSERT_TRUE(one.activate());
            ASSERT_TRUE(two.activate());
            Outputs outputs(512);
            one.process(outputs, 512);  // posts a build to the worker
            two.process(outputs, 512);
            EXPECT_GT(thread_count(), before);
        }
        EXPECT_EQ(thread_count(), before);
        bundle.reset();  // deinit and dlclose
        EXPECT_EQ(thread_count(), before);
    }
}

}  // namespace
}  // namespace daxen::testing
