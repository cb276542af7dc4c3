// The component state: the same document as the other formats, loaded through the same reader,
// with failures changing nothing and successes shown to the host.
#include <gtest/gtest.h>

#include <string>

#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

Vst3Module& module() {
    static Vst3Module instance;
    return instance;
}

const std::string kDefaultDocument =
    R"({"version":"0.1.0","params":{"bass":{"f32":1.0},"beat":{"i32":1},"drums":{"f32":1.0},)"
    R"("music":{"f32":1.0},"sound":{"string":"soul"},"voice":{"f32":1.0}},"fields":{}})";

double beat_of(const Vst3Instance& instance) {
    v3::IEditController* c = instance.controller();
    return c->vtbl->controller.normalized_param_to_plain(
        c, kBeatId, c->vtbl->controller.get_param_normalized(c, kBeatId));
}

TEST(State, SavesTheSharedDocumentInItsLengthPrefixedStream) {
    Vst3Instance instance(module());
    EXPECT_EQ(instance.save(), state_stream(kDefaultDocument));
    MemoryStream failing;
    failing.fail_writes = true;
    v3::IComponent* c = instance.component();
    EXPECT_EQ(c->vtbl->component.get_state(c, failing.get()), v3::kResultFalse);
    EXPECT_EQ(c->vtbl->component.get_state(c, nullptr), v3::kInvalidArgument);
}

TEST(State, LoadsTheDocumentAndTellsTheHost) {
    Vst3Instance instance(module());
    ComponentHandler handler;
    v3::IEditController* c = instance.controller();
    ASSERT_EQ(c->vtbl->controller.set_component_handler(c, handler.get()), v3::kResultOk);
    instance.start();
    const std::string document =
        R"({"params":{"beat":{"i32":4322},"sound":{"i32":3},"drums":{"i32":1}},"fields":{}})";
    ASSERT_EQ(instance.load(state_stream(document)), v3::kResultOk);
    EXPECT_EQ(beat_of(instance), 4322.0);
    EXPECT_EQ(c->vtbl->controller.get_param_normalized(c, kSoundId) * 6.0, 3.0);
    ASSERT_EQ(handler.restart_flags.size(), 1u);
    EXPECT_EQ(handler.restart_flags[0], v3::kParamValuesChanged);
    // The saved stream of a loaded instance is what the other formats save for these values.
    EXPECT_EQ(instance.save().substr(8),
              R"({"version":"0.1.0","params":{"bass":{"f32":1.0},"beat":{"i32":4322},)"
              R"("drums":{"f32":1.0},"music":{"f32":1.0},"sound":{"string":"cold"},)"
              R"("voice":{"f32":1.0}},"fields":{}})");

    // The host then hands the same stream to the controller, read one byte at a time.
    MemoryStream slow(state_stream(R"({"params":{"beat":{"i32":77}},"fields":{}})"), 1);
    EXPECT_EQ(c->vtbl->controller.set_component_state(c, slow.get()), v3::kResultOk);
    EXPECT_EQ(beat_of(instance), 77.0);
    EXPECT_EQ(c->vtbl->controller.set_component_handler(c, nullptr), v3::kResultOk);
    EXPECT_EQ(handler.refs, 1);
}

TEST(State, AStreamThatFailsToLoadChangesNothing) {
    Vst3Instance instance(module());
    ASSERT_EQ(instance.load(state_stream(R"({"params":{"beat":{"i32":9}},"fields":{}})")),
              v3::kResultOk);
    const std::string good = state_stream(R"({"params":{"beat":{"i32":500}},"fields":{}})");
    std::string huge(8, '\0');
    huge[7] = 0x7F;
    const std::string broken[] = {
        "",
        good.substr(0, 5),
        good.substr(0, good.size() - 1),
        huge,
        state_stream(R"({"params":{"beat":{"i32":500}}})"),
        state_stream(R"({"params":{"beat":{"i32":500}},"fields":{}})").substr(0, 30),
        state_stream("not json"),
    };
    for (const std::string& stream : broken) {
        EXPECT_EQ(instance.load(stream), v3::kResultFalse);
        EXPECT_EQ(beat_of(instance), 9.0);
    }
    v3::IComponent* c = instance.component();
    EXPECT_EQ(c->vtbl->component.set_state(c, nullptr), v3::kInvalidArgument);
    // Values outside the ranges are clamped, as in every format.
    ASSERT_EQ(instance.load(state_stream(R"({"params":{"beat":{"i32":123456}},"fields":{}})")),
              v3::kResultOk);
    EXPECT_EQ(beat_of(instance), 9999.0);
}

}  // namespace
}  // namespace daxen::vst3test
