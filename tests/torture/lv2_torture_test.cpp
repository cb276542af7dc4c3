// Host-order torture through lilv and the LV2 bundle: odd block sizes with and without the
// stem ports, instantiation storms across rates, instances run from several threads, and the
// library unloaded and loaded again.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv2_host.hpp"
#include "process_census.hpp"
#include "unload_cycles.hpp"

namespace daxen::lv2test {
namespace {

using testing::expect_unloads_leave_nothing;
using testing::settle_threads;
using testing::take_census;
using testing::threads_named;

constexpr char kLibrary[] = DAXEN_LV2_BUNDLE_DIR "/Daxen-Ku.so";

FeatureChoice with_max_block(std::int32_t frames) {
    FeatureChoice choice;
    choice.option_max_block = frames;
    return choice;
}

// Every output sample is finite and at a sane level.
bool sound(const Instance& instance, std::uint32_t frames) {
    for (std::uint32_t k = 0; k < kAudioPorts; ++k) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float s = instance.audio(k)[f];
            if (!std::isfinite(s) || std::fabs(s) > 8.0f) return false;
        }
    }
    return true;
}

TEST(Lv2Torture, BlockSizesWithAndWithoutStemPorts) {
    World world;
    for (const bool stems : {true, false}) {
        Instance instance(world, 48000.0, with_max_block(8192), 8192, stems);
        ASSERT_TRUE(instance.created());
        instance.activate();
        for (const std::uint32_t frames : {0u, 1u, 7u, 8192u, 0u}) {
            instance.midi(0, 0x90, 60, 100);
            instance.midi(frames > 0 ? frames - 1 : 0, 0x80, 60, 0);
            instance.control(2) = 0.5f;
            instance.run(frames);
            EXPECT_TRUE(sound(instance, frames)) << frames << " frames, stems " << stems;
        }
        // Deactivated and activated again between runs, as hosts do around a rate change.
        instance.deactivate();
        instance.activate();
        instance.run(64);
        EXPECT_TRUE(sound(instance, 64));
    }
}

TEST(Lv2Torture, InstantiationStormAcrossRates) {
    World world;
    const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    for (int i = 0; i < 100; ++i) {
        Instance instance(world, rates[i % 7], with_max_block(512), 512);
        ASSERT_TRUE(instance.created()) << rates[i % 7];
        instance.activate();
        if (i % 3 == 0) instance.run(64);
    }
    // Rates outside what the plug-in plays are refused at instantiation.
    for (const double rate : {0.0, 7.0, 7999.0, 384001.0, -48000.0}) {
        Instance instance(world, rate);
        EXPECT_FALSE(instance.created()) << rate;
    }
}

// lilv's world is not for several threads at once, so the host makes and frees instances under
// a lock of its own, as hosts do; the instances run on their threads side by side.
TEST(Lv2Torture, ThirtyTwoInstancesFromFourThreads) {
    World world;
    std::mutex lilv;
    const std::size_t before = take_census().threads;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> failures{0};
        std::vector<std::thread> hosts;
        for (int t = 0; t < 4; ++t) {
            hosts.emplace_back([&, t] {
                std::vector<std::unique_ptr<Instance>> mine;
                for (int i = 0; i < 8; ++i) {
                    {
                        const std::lock_guard lock(lilv);
                        mine.push_back(std::make_unique<Instance>(
                            world, 22050.0 + 1000.0 * (t * 8 + i), with_max_block(256), 256));
                    }
                    if (!mine.back()->created()) {
                        ++failures;
                        mine.pop_back();
                        continue;
                    }
                    mine.back()->activate();
                    mine.back()->run(256);
                    if (!sound(*mine.back(), 256)) ++failures;
                }
                // Freed in another order than made, half of them mid-build.
                while (!mine.empty()) {
                    const std::lock_guard lock(lilv);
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

TEST(Lv2Torture, FiftyUnloadsAndReloadsLeaveNothingBehind) {
    if (dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the library is already loaded for good in this process";
    }
    World world;
    // lilv frees the library with the last instance of it.
    expect_unloads_leave_nothing(kLibrary, "lv2-torture", [&world](bool build) {
        Instance instance(world, 8000.0, with_max_block(256), 256);
        if (!instance.created()) return false;
        instance.activate();
        if (build) instance.run(256);
        return true;
    });
}

}  // namespace
}  // namespace daxen::lv2test
