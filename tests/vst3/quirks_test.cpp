// What hosts were seen doing: processing with no output parameter list, with zero frames, with
// null bus buffers, and loading a state from another thread while processing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

Vst3Module& module() {
    static Vst3Module instance;
    return instance;
}

v3::ProcessData block(int32_t frames, v3::AudioBusBuffers* buses, int32_t count) {
    v3::ProcessData data{};
    data.symbolic_sample_size = v3::kSample32;
    data.num_samples = frames;
    data.num_outputs = count;
    data.outputs = buses;
    return data;
}

TEST(HostQuirks, BlocksWithoutListsFramesOrBuffers) {
    Vst3Instance instance(module());
    v3::IAudioProcessor* p = instance.processor();
    Outputs outputs(256);
    v3::ProcessData data = block(256, outputs.buses.data(), 5);
    // Before activation nothing is processed.
    EXPECT_EQ(p->vtbl->processor.process(p, &data), v3::kNotInitialized);
    instance.start(48000.0, 256);

    // No output parameter changes, no events, no context: silence, every output written.
    EXPECT_EQ(p->vtbl->processor.get_tail_samples(p), 0u);
    ASSERT_EQ(p->vtbl->processor.process(p, &data), v3::kResultOk);
    for (uint32_t bus = 0; bus < 5; ++bus) EXPECT_EQ(outputs.at(bus, 1, 255), 0.0f) << bus;
    // From the first block on the loop goes on for ever.
    EXPECT_EQ(p->vtbl->processor.get_tail_samples(p), v3::kInfiniteTail);

    // Zero frames, with and without buses: a parameter flush.
    ParameterChanges changes;
    changes.set(kBeatId, 41.0 / 9998.0);
    data = block(0, nullptr, 0);
    data.input_parameter_changes = changes.get();
    ASSERT_EQ(p->vtbl->processor.process(p, &data), v3::kResultOk);
    v3::IEditController* c = instance.controller();
    EXPECT_EQ(c->vtbl->controller.get_param_normalized(c, kBeatId) * 9998.0, 41.0);
    data = block(0, outputs.buses.data(), 5);
    EXPECT_EQ(p->vtbl->processor.process(p, &data), v3::kResultOk);

    // Null buffers: the channel array, single channels, the bus array; none is written.
    Outputs holes(256, 0.25f);
    holes.buses[0].channel_buffers32 = nullptr;
    holes.pointers[3] = nullptr;  // stem bus 1, right channel
    holes.buses[4].num_channels = 0;
    data = block(256, holes.buses.data(), 5);
    EXPECT_EQ(p->vtbl->processor.process(p, &data), v3::kResultOk);
    EXPECT_EQ(holes.at(0, 0, 0), 0.25f);
    EXPECT_EQ(holes.at(1, 0, 0), 0.0f);
    data = block(256, nullptr, 5);
    EXPECT_EQ(p->vtbl->processor.process(p, &data), v3::kResultOk);
    // More frames than the setup allowed and nowhere to put the mix: refused, not overrun.
    data = block(1024, nullptr, 0);
    EXPECT_EQ(p->vtbl->processor.process(p, &data), v3::kInvalidArgument);
    EXPECT_EQ(p->vtbl->processor.process(p, nullptr), v3::kInvalidArgument);
}

// Loads on a host thread while the audio thread processes blocks; run under the thread
// sanitizer as well.
TEST(HostQuirks, StateLoadsFromAnotherThreadWhileProcessing) {
    Vst3Instance instance(module());
    instance.start(48000.0, 128);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Outputs outputs(128);
        EventList events;
        ParameterChanges changes;
        int64_t position = 0;
        while (!done.load()) {
            events.clear();
            events.note_on(3, 60);
            events.note_off(100, 60);
            changes.clear();
            changes.set(kDrumsId, 0.5);
            v3::ProcessContext context = playing_context(position, 48000.0);
            instance.process(outputs, 128, &events, &changes, &context);
            position += 128;
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::string document = R"({"params":{"beat":{"i32":)" + std::to_string(1 + i % 5) +
                                     R"(},"drums":{"f32":0.25}},"fields":{}})";
        ASSERT_EQ(instance.load(state_stream(document)), v3::kResultOk);
        ASSERT_FALSE(instance.save().empty());
    }
    done.store(true);
    audio.join();
}

}  // namespace
}  // namespace daxen::vst3test
