// Host-order torture through clap_entry: odd block sizes and port layouts, activation storms
// across rates, state loads racing the audio thread, flushes while inactive, many instances
// from many threads, destruction mid-build, and the library unloaded and loaded again.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clap_host.hpp"
#include "eventually.hpp"
#include "process_census.hpp"
#include "unload_cycles.hpp"

namespace daxen::testing {
namespace {

// Output ports as a host may hand them over: any number of ports and channels, channel
// pointers that may be null. Every sample starts as a marker that must not survive in a
// channel the plug-in writes.
class Ports {
  public:
    Ports(std::uint32_t frames, std::vector<std::uint32_t> channels, bool null_pointers = false)
        : frames_(frames) {
        std::uint32_t total = 0;
        for (const auto c : channels) total += c;
        samples_.assign(total, std::vector<float>(frames > 0 ? frames : 1, 9.0f));
        pointers_.resize(total + 1, nullptr);
        for (std::uint32_t i = 0; i < total; ++i) {
            pointers_[i] = null_pointers && i % 2 == 1 ? nullptr : samples_[i].data();
        }
        std::uint32_t at = 0;
        for (const auto c : channels) {
            buffers_.push_back({c > 0 ? &pointers_[at] : nullptr, nullptr, c, 0, 0});
            at += c;
        }
    }

    abi::ProcessStatus process(const abi::Plugin* plugin, EventList* events = nullptr,
                               const abi::EventTransport* transport = nullptr) {
        EventList none;
        abi::Process process{};
        process.steady_time = -1;
        process.frames_count = frames_;
        process.transport = transport;
        process.audio_outputs = buffers_.empty() ? nullptr : buffers_.data();
        process.audio_outputs_count = static_cast<std::uint32_t>(buffers_.size());
        process.in_events = events != nullptr ? events->list() : none.list();
        return plugin->process(plugin, &process);
    }

    // Every channel the host gave is written, with finite samples at a sane level: none
    // keeps the marker.
    bool sound() const {
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            if (pointers_[i] == nullptr) continue;
            for (std::uint32_t f = 0; f < frames_; ++f) {
                const float s = samples_[i][f];
                if (!std::isfinite(s) || std::fabs(s) > 8.0f) return false;
            }
        }
        return true;
    }

  private:
    std::uint32_t frames_;
    std::vector<std::vector<float>> samples_;
    std::vector<float*> pointers_;
    std::vector<abi::AudioBuffer> buffers_;
};

// Processes stereo blocks until the instance sounds (the beat of its key has been built and
// taken over) with the transport playing.
bool play_until_sounding(Instance& instance, double rate) {
    Outputs outputs(512);
    const abi::EventTransport transport = playing_transport(0, rate);
    return eventually([&] {
        instance.process(outputs, 512, nullptr, &transport);
        for (std::uint32_t f = 0; f < 512; ++f) {
            if (outputs.at(0, 0, f) != 0.0f) return true;
        }
        return false;
    });
}

TEST(ClapTorture, BlockSizesAndPortLayouts) {
    LoadedBundle bundle;
    Instance instance(bundle);
    ASSERT_TRUE(instance.activate(48000.0, 8192));
    const struct {
        const char* name;
        std::vector<std::uint32_t> channels;
        bool null_pointers;
    } layouts[] = {
        {"main and four stems", {2, 2, 2, 2, 2}, false},
        {"main only", {2}, false},
        {"no outputs", {}, false},
        {"one-channel main", {1}, false},
        {"one-channel stems", {2, 1, 1, 1, 1}, false},
        {"ports without channels", {0, 0, 0}, false},
        {"null channel pointers", {2, 2, 2, 2, 2}, true},
        {"more ports than stems", {2, 2, 2, 2, 2, 2, 2}, false},
        {"wide ports", {8, 3, 3}, false},
    };
    for (const std::uint32_t frames : {0u, 1u, 7u, 8192u}) {
        for (const auto& layout : layouts) {
            Ports ports(frames, layout.channels, layout.null_pointers);
            EventList events;
            events.note(abi::kEventNoteOn, 0, 60);
            events.midi(frames > 0 ? frames - 1 : 0, 0x80, 60, 0);
            events.param(0, kDrumsId, 0.5);
            EXPECT_EQ(ports.process(instance.plugin(), &events), abi::kProcessContinue)
                << layout.name << ", " << frames << " frames";
            EXPECT_TRUE(ports.sound()) << layout.name << ", " << frames << " frames";
        }
    }
    // The same layouts on an inactive instance are refused without touching anything.
    instance.deactivate();
    Ports ports(64, {2, 2});
    EXPECT_EQ(ports.process(instance.plugin()), abi::kProcessError);
}

TEST(ClapTorture, ActivationStormAcrossRates) {
    LoadedBundle bundle;
    Instance instance(bundle);
    const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    for (int i = 0; i < 300; ++i) {
        const double rate = rates[i % 7];
        ASSERT_TRUE(instance.activate(rate, static_cast<std::uint32_t>(64 + i * 13 % 4096)))
            << rate;
        instance.deactivate();
        // A deactivated instance refuses processing.
        Outputs outputs(16);
        EXPECT_EQ(instance.process(outputs, 16), abi::kProcessError);
    }
    // After the storm the instance plays the beat of the rate it ends with.
    ASSERT_TRUE(instance.activate(22050.0, 512));
    EXPECT_TRUE(play_until_sounding(instance, 22050.0));
}

TEST(ClapTorture, StateLoadsWhileInactiveActiveAndRacingReset) {
    LoadedBundle bundle;
    Instance instance(bundle);
    const std::string first = instance.save();
    EventList change;
    change.param(0, kBeatId, 41.0);
    change.param(0, kVoiceId, 0.25);
    change.param(0, kSoundId, 3.0);
    instance.params().flush(instance.plugin(), change.list(), nullptr);
    const std::string second = instance.save();
    ASSERT_NE(first, second);

    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(instance.load(i % 2 == 0 ? first : second, 1 + i % 9));
        EXPECT_EQ(instance.save(), i % 2 == 0 ? first : second);
    }

    ASSERT_TRUE(instance.activate(22050.0, 256));
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        Ports ports(256, {2, 2, 2, 2, 2});
        for (int block = 0; !stop.load() || block < 200; ++block) {
            if (block % 3 == 0) instance.plugin()->reset(instance.plugin());
            if (ports.process(instance.plugin()) != abi::kProcessContinue) ++failures;
            if (!ports.sound()) ++failures;
        }
    });
    for (int i = 0; i < 400; ++i) {
        if (!instance.load(i % 2 == 0 ? first : second)) ++failures;
        // A broken stream in between changes nothing.
        if (instance.load(state_stream("{\"version\":"))) ++failures;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(instance.save(), second);
}

TEST(ClapTorture, ParameterFlushesWhileInactive) {
    LoadedBundle bundle;
    Instance instance(bundle);
    for (int i = 0; i < 2000; ++i) {
        EventList events;
        events.param(0, kBeatId, static_cast<double>(i % 9999));
        events.param(0, kMusicId, (i % 7) / 7.0);
        events.param(0, kSoundId, static_cast<double>(i % 7));
        events.param(0, 12345, 1.0);       // no such parameter
        events.param(0, kBassId, NAN);     // ignored
        events.param(0, kVoiceId, 1e300);  // clamped
        events.note(abi::kEventNoteOn, 0, 60);
        instance.params().flush(instance.plugin(), events.list(), nullptr);
        // Host values pass through an f32 normalized value.
        ASSERT_NEAR(instance.value(kBeatId), static_cast<double>(i % 9999), 0.01);
        ASSERT_NEAR(instance.value(kSoundId), static_cast<double>(i % 7), 1e-5);
        ASSERT_NEAR(instance.value(kVoiceId), 1.0, 1e-6);
    }
    instance.params().flush(instance.plugin(), nullptr, nullptr);  // no list at all
    // The flushed key is the one the instance builds and plays once active.
    EventList last;
    last.param(0, kBeatId, 12.0);
    last.param(0, kSoundId, 0.0);
    instance.params().flush(instance.plugin(), last.list(), nullptr);
    ASSERT_TRUE(instance.activate(8000.0, 512));
    EXPECT_TRUE(play_until_sounding(instance, 8000.0));
}

TEST(ClapTorture, ThirtyTwoInstancesFromFourThreadsAtOnce) {
    LoadedBundle bundle;
    const std::size_t before = take_census().threads;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> failures{0};
        std::vector<std::thread> hosts;
        for (int t = 0; t < 4; ++t) {
            hosts.emplace_back([&, t] {
                std::vector<std::unique_ptr<Instance>> mine;
                for (int i = 0; i < 8; ++i) {
                    mine.push_back(std::make_unique<Instance>(bundle));
                    if (!mine.back()->activate(22050.0 + 1000.0 * (t * 8 + i), 256)) ++failures;
                    Outputs outputs(256);
                    if (mine.back()->process(outputs, 256) != abi::kProcessContinue) ++failures;
                }
                // Destroyed in another order than made, half of them mid-build.
                while (!mine.empty()) {
                    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(mine.size() / 2));
                }
            });
        }
        for (auto& host : hosts) host.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(settle_threads(before), before) << "round " << round;
        EXPECT_EQ(threads_named("bg-worker"), 0u);
    }
}

TEST(ClapTorture, DestroyedWithBuildsQueuedAndRunning) {
    LoadedBundle bundle;
    const std::size_t before = take_census().threads;
    for (int round = 0; round < 3; ++round) {
        auto running = std::make_unique<Instance>(bundle);
        auto queued = std::make_unique<Instance>(bundle);
        ASSERT_TRUE(running->activate(96000.0, 4096));
        ASSERT_TRUE(queued->activate(48000.0, 4096));
        Outputs outputs(4096);
        running->process(outputs, 4096);  // its build starts
        for (int beat = 1; beat <= 20; ++beat) {
            // Past the quarter-second throttle each block posts a new key.
            EventList events;
            events.param(0, kBeatId, beat);
            for (int b = 0; b < 3; ++b) queued->process(outputs, 4096, &events);
        }
        if (round % 2 == 0) {
            queued.reset();
            running.reset();
        } else {
            running.reset();
            queued.reset();
        }
        EXPECT_EQ(settle_threads(before), before) << "round " << round;
    }
}

TEST(ClapTorture, FiftyUnloadsAndReloadsLeaveNothingBehind) {
    if (dlopen(DAXEN_CLAP_BUNDLE, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the library is already loaded for good in this process";
    }
    {
        LoadedBundle bundle(Unloading::unloaded_when_closed);
        keep_loaded_libraries_except("Daxen-Ku");
    }
    expect_unloads_leave_nothing(DAXEN_CLAP_BUNDLE, "torture", [](bool build) {
        LoadedBundle bundle(Unloading::unloaded_when_closed);
        Instance instance(bundle);
        if (!instance.activate(8000.0, 256)) return false;
        if (build) {
            Outputs outputs(256);
            instance.process(outputs, 256);
        }
        return true;
    });
}

}  // namespace
}  // namespace daxen::testing
