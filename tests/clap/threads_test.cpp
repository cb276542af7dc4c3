// The bundle under concurrent use: states loaded while the audio thread processes, and a
// library that can be unloaded once its instances are gone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

// Threads of this process whose name starts with `prefix`.
std::size_t threads_named(const std::string& prefix) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

// Threads named as the plug-in's worker names its thread.
std::size_t worker_threads() {
    return threads_named("bg-worker");
}

// Threads of the engine's pool, which builds start when the machine has cores to spare.
std::size_t build_threads() {
    return threads_named("daxen-render");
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

// State loads on the main thread racing each of the audio thread's lifecycle calls: reset,
// start and stop of processing, and process. A load never writes what those write.
TEST(ClapThreads, StateLoadsRaceResetStartAndStopOfProcessing) {
    LoadedBundle bundle;
    Instance instance(bundle);
    const abi::Plugin* plugin = instance.plugin();
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    const std::string first = instance.save();
    EventList change;
    change.param(0, kBeatId, 12.0);
    change.param(0, kVoiceId, 0.25);
    instance.params().flush(plugin, change.list(), nullptr);
    const std::string second = instance.save();

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        Outputs outputs(256);
        EventList note;
        note.note(abi::kEventNoteOn, 17, 60);
        for (int cycle = 0; !stop.load() || cycle < 200; ++cycle) {
            if (!plugin->start_processing(plugin)) ++failures;
            instance.process(outputs, 256, &note);
            plugin->reset(plugin);
            instance.process(outputs, 256);
            plugin->stop_processing(plugin);
        }
    });
    for (int i = 0; i < 300; ++i) {
        if (!instance.load(i % 2 == 0 ? first : second)) ++failures;
    }
    stop = true;
    audio.join();
    plugin->deactivate(plugin);
    EXPECT_EQ(failures.load(), 0);
}

// Once the last instance is destroyed, the library's worker thread and the build threads are
// gone, so the host may unload the library; loading it again works as the first time.
TEST(ClapThreads, LeavesNoThreadBehindAfterItsLastInstance) {
    if (dlopen(DAXEN_CLAP_BUNDLE, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the library is already loaded for good in this process";
    }
    for (int round = 0; round < 2; ++round) {
        auto bundle = std::make_unique<LoadedBundle>(Unloading::unloaded_when_closed);
        {
            Instance one(*bundle);
            Instance two(*bundle);
            ASSERT_TRUE(one.activate(8000.0, 256));
            ASSERT_TRUE(two.activate(8000.0, 256));
            // The first block posts a build; the thread names itself once it runs.
            Outputs outputs(256);
            one.process(outputs, 256);
            for (int wait = 0; wait < 2000 && worker_threads() == 0; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(worker_threads(), 1u);
            // With cores to spare the build shares its work with the engine's threads.
            if (std::thread::hardware_concurrency() >= 3) {
                for (int wait = 0; wait < 20000 && build_threads() == 0; ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                EXPECT_GT(build_threads(), 0u);
            }
        }
        // A joined thread can stay listed for a moment after the join returns.
        for (int wait = 0; wait < 2000 && worker_threads() + build_threads() != 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(worker_threads(), 0u);
        EXPECT_EQ(build_threads(), 0u);
        bundle.reset();  // deinit and dlclose
        // Really gone from the process, not merely closed.
        EXPECT_EQ(dlopen(DAXEN_CLAP_BUNDLE, RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

}  // namespace
}  // namespace daxen::testing
