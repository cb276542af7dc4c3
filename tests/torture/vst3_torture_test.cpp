// Host-order torture through the VST3 bundle's factory: odd block sizes and bus layouts,
// refused arrangements, activation storms across rates, state loads racing the audio thread,
// controller edits while inactive, many instances from many threads, destruction mid-build,
// and the library unloaded and loaded again.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eventually.hpp"
#include "process_census.hpp"
#include "unload_cycles.hpp"
#include "vst3/abi/speaker.hpp"
#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

using testing::eventually;
using testing::expect_unloads_leave_nothing;
using testing::keep_loaded_libraries_except;
using testing::settle_threads;
using testing::take_census;
using testing::threads_named;

// Loads the module on the first call and shares it between the tests that call this, until the
// process exits. FiftyUnloadsAndReloadsLeaveNothingBehind uses its own short-lived modules
// instead, and skips itself when the library is already resident, so it needs a process in which
// no test has called this first.
Vst3Module& module() {
    static Vst3Module instance;
    return instance;
}

// Output buses as a host may hand them over: any number of buses and channels, channel
// pointers that may be null. Every sample starts as a marker that must not survive in a
// channel the plug-in writes.
class Buses {
  public:
    // Storage is laid out once for all buses: one sample vector per channel, then one flat pointer
    // table that each bus points into. The vectors must not be resized afterwards, and a copied
    // Buses would still point at the original's table.
    Buses(std::uint32_t frames, std::vector<std::int32_t> channels, bool null_pointers = false)
        : frames_(frames) {
        std::size_t total = 0;
        // A negative count adds no storage, yet the bus still passes it on as it is. For {-1, 2}
        // the total is 2: the first bus says -1 channels with a null table, the second starts at
        // pointer 0.
        for (const auto c : channels) total += static_cast<std::size_t>(std::max(c, 0));
        // With no frames there is still one sample per channel, so the channel pointers stay
        // valid. The 9.0 marker lies above the 8.0 limit in sound(), which is how an unwritten
        // channel gets caught.
        samples_.assign(total, std::vector<float>(frames > 0 ? frames : 1, 9.0f));
        pointers_.resize(total + 1, nullptr);
        for (std::size_t i = 0; i < total; ++i) {
            // Odd positions in the flat table become null, which in a layout of stereo buses is
            // the second channel of each one.
            pointers_[i] = null_pointers && i % 2 == 1 ? nullptr : samples_[i].data();
        }
        std::size_t at = 0;
        for (const auto c : channels) {
            v3::AudioBusBuffers bus{};
            bus.num_channels = c;
            bus.channel_buffers32 = c > 0 ? &pointers_[at] : nullptr;
            buses_.push_back(bus);
            at += static_cast<std::size_t>(std::max(c, 0));
        }
    }

    // Hands over one block with every bus attached. Events, changes and context left out reach the
    // plug-in as null pointers, so a bare call also tests that it copes without them.
    v3::tresult process(Vst3Instance& instance, EventList* events = nullptr,
                        ParameterChanges* changes = nullptr,
                        v3::ProcessContext* context = nullptr) {
        v3::ProcessData data{};
        data.process_mode = v3::kRealtime;
        data.symbolic_sample_size = v3::kSample32;
        data.num_samples = static_cast<std::int32_t>(frames_);
        data.num_outputs = static_cast<std::int32_t>(buses_.size());
        data.outputs = buses_.empty() ? nullptr : buses_.data();
        data.input_parameter_changes = changes != nullptr ? changes->get() : nullptr;
        data.input_events = events != nullptr ? events->get() : nullptr;
        data.process_context = context;
        v3::IAudioProcessor* p = instance.processor();
        return p->vtbl->processor.process(p, &data);
    }

    // Every channel the host gave is written, with finite samples at a sane level: none
    // keeps the marker.
    bool sound() const {
        // Channels handed over as null are skipped, and a block of zero frames passes without
        // reading a sample. The marker is set only by the constructor, so a test that wants to
        // catch unwritten channels needs a new Buses for the block.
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
    std::vector<v3::AudioBusBuffers> buses_;
};

// Processes stereo blocks until the instance sounds (the beat of its key has been built and
// taken over) with the transport playing.
bool play_until_sounding(Vst3Instance& instance, double rate) {
    // The instance must already be active. Each try processes one more block and looks for a
    // sample that is not zero; the same context is handed over every time, so this helper does not
    // move the transport on itself.
    Outputs outputs(512);
    v3::ProcessContext context = playing_context(0, rate);
    return eventually([&] {
        instance.process(outputs, 512, nullptr, nullptr, &context);
        for (std::uint32_t f = 0; f < 512; ++f) {
            if (outputs.at(0, 0, f) != 0.0f) return true;
        }
        return false;
    });
}

// Must come before set_active(true), since VST3 allows a change of rate or block size only while
// the component is inactive. The result is handed back unchecked, so tests can also use it for
// setups that must be refused.
v3::tresult setup(Vst3Instance& instance, double rate, std::int32_t max_frames) {
    v3::ProcessSetup settings{v3::kRealtime, v3::kSample32, max_frames, rate};
    v3::IAudioProcessor* p = instance.processor();
    return p->vtbl->processor.setup_processing(p, &settings);
}

// Activation belongs to the component interface, while setup and processing belong to the
// processor. Going up, the order is setup, active, processing; going down, processing stops before
// the component is made inactive.
v3::tresult set_active(Vst3Instance& instance, bool active) {
    v3::IComponent* c = instance.component();
    return c->vtbl->component.set_active(c, active ? 1 : 0);
}

v3::tresult set_processing(Vst3Instance& instance, bool processing) {
    v3::IAudioProcessor* p = instance.processor();
    return p->vtbl->processor.set_processing(p, processing ? 1 : 0);
}

TEST(Vst3Torture, BlockSizesBusLayoutsAndArrangements) {
    Vst3Instance instance(module());
    instance.start(48000.0, 8192);
    const struct {
        const char* name;
        std::vector<std::int32_t> channels;
        bool null_pointers;
    } layouts[] = {
        {"main and four stems", {2, 2, 2, 2, 2}, false},
        {"main only", {2}, false},
        {"no outputs", {}, false},
        {"one-channel main", {1}, false},
        {"one-channel stems", {2, 1, 1, 1, 1}, false},
        {"buses without channels", {0, 0, 0}, false},
        {"null channel pointers", {2, 2, 2, 2, 2}, true},
        {"more buses than stems", {2, 2, 2, 2, 2, 2, 2}, false},
        {"wide buses", {8, 3, 3}, false},
        {"negative channel count", {-1, 2}, false},
    };
    // One instance takes all forty combinations in turn, so a layout must not upset the next one.
    // 8192 is the block size given to start(), and 0 is a block that carries only events and
    // parameter changes.
    for (const std::uint32_t frames : {0u, 1u, 7u, 8192u}) {
        for (const auto& layout : layouts) {
            Buses buses(frames, layout.channels, layout.null_pointers);
            EventList events;
            events.note_on(0, 60);
            // The note ends on the last frame of the block: offset 6 for 7 frames. For 1 frame,
            // and for the empty block, on and off share offset 0.
            events.note_off(frames > 0 ? static_cast<std::int32_t>(frames) - 1 : 0, 60);
            ParameterChanges changes;
            changes.set(kDrumsId, 0.5);
            EXPECT_EQ(buses.process(instance, &events, &changes), v3::kResultOk)
                << layout.name << ", " << frames << " frames";
            EXPECT_TRUE(buses.sound()) << layout.name << ", " << frames << " frames";
        }
    }

    // Arrangements other than five stereo outputs and no inputs are refused; the instance
    // goes on with its own, and with output and event buses switched off and on again.
    v3::IAudioProcessor* p = instance.processor();
    // Each list but the first breaks one rule: mono has the right number of buses but the wrong
    // speakers, wide has two buses too many, and input adds an input bus to outputs that would be
    // accepted alone.
    std::vector<v3::SpeakerArrangement> stereo(5, v3::kArrangementStereo);
    std::vector<v3::SpeakerArrangement> mono(5, v3::kSpeakerLeft);
    std::vector<v3::SpeakerArrangement> wide(7, v3::kArrangementStereo);
    std::vector<v3::SpeakerArrangement> input(1, v3::kArrangementStereo);
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, mono.data(), 5),
              v3::kResultFalse);
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, wide.data(), 7),
              v3::kResultFalse);
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, input.data(), 1, stereo.data(), 5),
              v3::kResultFalse);
    // A count of five with no array behind it has to be refused before anything is read through
    // the pointer.
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, nullptr, 5), v3::kResultFalse);
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, stereo.data(), 5),
              v3::kResultTrue);
    // Starts as 0 so that the stereo value found below must have been written by the call. Output
    // indices run from 0 to 4, so 5 is the first one past the end, and there is no audio input to
    // ask about.
    v3::SpeakerArrangement arrangement = 0;
    EXPECT_EQ(p->vtbl->processor.get_bus_arrangement(p, v3::kDirectionOutput, 3, &arrangement),
              v3::kResultOk);
    EXPECT_EQ(arrangement, v3::kArrangementStereo);
    EXPECT_NE(p->vtbl->processor.get_bus_arrangement(p, v3::kDirectionOutput, 5, &arrangement),
              v3::kResultOk);
    EXPECT_NE(p->vtbl->processor.get_bus_arrangement(p, v3::kDirectionInput, 0, &arrangement),
              v3::kResultOk);
    v3::IComponent* c = instance.component();
    // Off comes first and on second, so the instance leaves the loop with its buses switched on
    // again. The main output, bus 0, is left alone.
    for (const v3::TBool state : {v3::TBool{0}, v3::TBool{1}}) {
        for (std::int32_t bus = 1; bus < 5; ++bus) {
            EXPECT_EQ(c->vtbl->component.activate_bus(c, v3::kMediaAudio, v3::kDirectionOutput, bus,
                                                      state),
                      v3::kResultOk);
        }
        EXPECT_EQ(
            c->vtbl->component.activate_bus(c, v3::kMediaEvent, v3::kDirectionInput, 0, state),
            v3::kResultOk);
        EXPECT_NE(
            c->vtbl->component.activate_bus(c, v3::kMediaAudio, v3::kDirectionOutput, 9, state),
            v3::kResultOk);
        // New buffers for each state bring the marker back: a stem that is switched off must still
        // be written when the host supplies its channels, or the old 9.0 fails the check.
        Buses buses(256, {2, 2, 2, 2, 2});
        EXPECT_EQ(buses.process(instance), v3::kResultOk);
        EXPECT_TRUE(buses.sound());
    }

    // An inactive instance refuses processing without touching anything.
    instance.stop();
    Buses buses(64, {2, 2});
    EXPECT_EQ(buses.process(instance), v3::kNotInitialized);
}

TEST(Vst3Torture, ActivationStormAcrossRates) {
    Vst3Instance instance(module());
    const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    for (int i = 0; i < 300; ++i) {
        const double rate = rates[i % 7];
        // The product is taken before the remainder, so the block size runs from 64 at i = 0 to 64
        // + 3887 = 3951 at i = 299. It never drops below the 64 frames processed further down.
        ASSERT_EQ(setup(instance, rate, 64 + i * 13 % 4096), v3::kResultOk) << rate;
        ASSERT_EQ(set_active(instance, true), v3::kResultOk) << rate;
        ASSERT_EQ(set_processing(instance, true), v3::kResultOk) << rate;
        // Two activations out of three are torn down without having processed a block. As 3 and 7
        // share no factor, every rate meets both cases.
        if (i % 3 == 0) {
            Outputs outputs(64);
            EXPECT_EQ(instance.process(outputs, 64), v3::kResultOk);
        }
        set_processing(instance, false);
        set_active(instance, false);
        // An inactive instance refuses processing.
        Outputs outputs(16);
        EXPECT_EQ(instance.process(outputs, 16), v3::kNotInitialized);
    }
    // Rates outside what the plug-in plays are refused at setup.
    for (const double rate :
         {0.0, 7.0, 7999.0, 768001.0, 1e9, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        // NaN needs its own case because every ordered comparison with it is false: a check that
        // only asks whether the rate is too low or too high would let it through.
        EXPECT_EQ(setup(instance, rate, 512), v3::kInvalidArgument) << rate;
    }
    // After the storm the instance plays the beat of the rate it ends with.
    instance.start(22050.0, 512);
    // Also shows that the refused setups just before did not leave the instance unable to start.
    EXPECT_TRUE(play_until_sounding(instance, 22050.0));
}

TEST(Vst3Torture, StateLoadsWhileInactiveActiveAndRacingRestarts) {
    Vst3Instance instance(module());
    // The state of an untouched instance, taken before anything is loaded. Both reference states
    // come from save(), so later comparisons are between texts in the plug-in's own form and not
    // with the hand-written JSON.
    const std::string first = instance.save();
    ASSERT_EQ(instance.load(state_stream(
                  R"({"params":{"beat":{"i32":41},"voice":{"f32":0.25},"sound":{"i32":3}},)"
                  R"("fields":{}})")),
              v3::kResultOk);
    const std::string second = instance.save();
    // If both states were equal, switching between them would prove nothing in the loops below.
    ASSERT_NE(first, second);

    for (int i = 0; i < 50; ++i) {
        // The second argument runs from 1 to 9 while the state alternates. As 2 and 9 share no
        // factor, both states meet all nine values within 18 rounds.
        MemoryStream stream(i % 2 == 0 ? first : second, 1 + i % 9);
        v3::IComponent* c = instance.component();
        ASSERT_EQ(c->vtbl->component.set_state(c, stream.get()), v3::kResultOk);
        EXPECT_EQ(instance.save(), i % 2 == 0 ? first : second);
    }

    instance.start(22050.0, 256);
    std::atomic<bool> stop{false};
    // Both threads count failures instead of asserting. A failed ASSERT in the loading loop would
    // return from the test while the audio thread is still joinable, and destroying such a
    // std::thread terminates the process.
    std::atomic<int> failures{0};
    std::thread audio([&] {
        Buses buses(256, {2, 2, 2, 2, 2});
        // Runs until told to stop, but for at least 200 blocks, so there is a fair amount of
        // processing even if the loads finish before this thread gets going.
        for (int block = 0; !stop.load() || block < 200; ++block) {
            // Starting to process again rewinds, as a host's transport restart does.
            if (block % 3 == 0) {
                set_processing(instance, false);
                set_processing(instance, true);
            }
            if (buses.process(instance) != v3::kResultOk) ++failures;
            if (!buses.sound()) ++failures;
        }
    });
    for (int i = 0; i < 400; ++i) {
        if (instance.load(i % 2 == 0 ? first : second) != v3::kResultOk) ++failures;
        // A broken stream in between changes nothing.
        if (instance.load(state_stream("{\"version\":")) == v3::kResultOk) ++failures;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    // The last round has i = 399, which is odd, so the second state must be what remains, even
    // though a broken stream was offered after it.
    EXPECT_EQ(instance.save(), second);
}

TEST(Vst3Torture, ControllerEditsWhileInactive) {
    Vst3Instance instance(module());
    v3::IEditController* c = instance.controller();
    for (int i = 0; i < 2000; ++i) {
        // Here i stays below 9999, so the value is i / 9998: 0 for the first round and 1999 / 9998
        // for the last.
        c->vtbl->controller.set_param_normalized(c, kBeatId, (i % 9999) / 9998.0);
        c->vtbl->controller.set_param_normalized(c, kSoundId, (i % 7) / 6.0);
        c->vtbl->controller.set_param_normalized(c, 12345, 1.0);  // no such parameter
        // NaN and a huge value go to the drums parameter, which is read back below. It must come
        // out between 0 and 1; a stored NaN would fail too, since both comparisons would be false.
        c->vtbl->controller.set_param_normalized(c, kDrumsId, NAN);
        c->vtbl->controller.set_param_normalized(c, kDrumsId, 1e300);
        // Scaled back to steps, the value must lie within 0.01 of the one set, far less than half
        // a step, so rounding to a neighbouring beat cannot pass.
        ASSERT_NEAR(c->vtbl->controller.get_param_normalized(c, kBeatId) * 9998.0, i % 9999, 0.01);
        const double drums = c->vtbl->controller.get_param_normalized(c, kDrumsId);
        ASSERT_TRUE(drums >= 0.0 && drums <= 1.0) << drums;
    }
    // The last edited key is the one the instance builds and plays once active.
    c->vtbl->controller.set_param_normalized(c, kBeatId, 11.0 / 9998.0);
    c->vtbl->controller.set_param_normalized(c, kSoundId, 0.0);
    // The edits come before the start on purpose: nothing is sent again afterwards, so the
    // instance has to carry them over into its activation.
    instance.start(8000.0, 512);
    EXPECT_TRUE(play_until_sounding(instance, 8000.0));
}

TEST(Vst3Torture, ThirtyTwoInstancesFromFourThreadsAtOnce) {
    // Loaded before the thread count is taken, so that whatever loading does stays out of the
    // comparison.
    Vst3Module& shared = module();
    const std::size_t before = take_census().threads;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> failures{0};
        std::vector<std::thread> hosts;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // threads run. The rest is captured by reference, which holds because all hosts are
            // joined before the round ends.
            hosts.emplace_back([&, t] {
                std::vector<std::unique_ptr<Vst3Instance>> mine;
                for (int i = 0; i < 8; ++i) {
                    mine.push_back(std::make_unique<Vst3Instance>(shared));
                    // All 32 instances get different rates, from 22050 up to 22050 + 31 * 1000 =
                    // 53050, so no two ask for the same setup.
                    if (setup(*mine.back(), 22050.0 + 1000.0 * (t * 8 + i), 256) != v3::kResultOk) {
                        ++failures;
                    }
                    if (set_active(*mine.back(), true) != v3::kResultOk) ++failures;
                    Outputs outputs(256);
                    if (mine.back()->process(outputs, 256) != v3::kResultOk) ++failures;
                }
                // Destroyed in another order than made, half of them mid-build.
                while (!mine.empty()) {
                    // Taking the middle one each time destroys the eight instances in the order 4,
                    // 3, 5, 2, 6, 1, 7, 0.
                    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(mine.size() / 2));
                }
            });
        }
        for (auto& host : hosts) host.join();
        EXPECT_EQ(failures.load(), 0);
        // The count is compared after every round, so a leftover thread is reported with the round
        // that left it.
        EXPECT_EQ(settle_threads(before), before) << "round " << round;
        EXPECT_EQ(threads_named("bg-worker"), 0u);
    }
}

TEST(Vst3Torture, DestroyedWithBuildsQueuedAndRunning) {
    Vst3Module& shared = module();
    const std::size_t before = take_census().threads;
    for (int round = 0; round < 3; ++round) {
        auto running = std::make_unique<Vst3Instance>(shared);
        auto queued = std::make_unique<Vst3Instance>(shared);
        running->start(96000.0, 4096);
        queued->start(48000.0, 4096);
        Outputs outputs(4096);
        running->process(outputs, 4096);  // its build starts
        for (int beat = 1; beat <= 20; ++beat) {
            // Past the quarter-second throttle each block posts a new key.
            ParameterChanges changes;
            changes.set(kBeatId, beat / 9998.0);
            // Three blocks of 4096 frames at 48000 Hz last 0.256 seconds, just past the throttle.
            // Fewer blocks or a higher rate would let keys go by without being posted.
            for (int b = 0; b < 3; ++b) queued->process(outputs, 4096, nullptr, &changes);
        }
        // Rounds 0 and 2 destroy the queued instance first, round 1 the running one, so both
        // orders of teardown are covered.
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

TEST(Vst3Torture, FiftyUnloadsAndReloadsLeaveNothingBehind) {
    // RTLD_NOLOAD only asks whether the library is resident and does not load it. If it is,
    // closing a module later could not unload it and every cycle would fail.
    if (dlopen(DAXEN_VST3_LIBRARY, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the library is already loaded for good in this process";
    }
    {
        // Loading the plug-in once brings in the libraries it depends on, so they can be pinned
        // while they are present. The plug-in's own path holds the excluded text, and it is closed
        // at the end of this block, before the cycles start.
        Vst3Module loaded(Unloading::unloaded_when_closed);
        keep_loaded_libraries_except("Daxen-Ku");
    }
    expect_unloads_leave_nothing(DAXEN_VST3_LIBRARY, "vst3-torture", [](bool build) {
        // Declared before the instance so that it is destroyed after it: the library must stay
        // mapped until the instance's destructor has run.
        Vst3Module loaded(Unloading::unloaded_when_closed);
        Vst3Instance instance(loaded);
        instance.start(8000.0, 256);
        // Cycles that build leave right after one block, without waiting for the beat, so the
        // library is unloaded close behind a build that has just been asked for.
        if (build) {
            Outputs outputs(256);
            if (instance.process(outputs, 256) != v3::kResultOk) return false;
        }
        return true;
    });
}

}  // namespace
}  // namespace daxen::vst3test
