// Instantiation against what the host offers, and the state interface: save, restore and the
// documents it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "lv2_host.hpp"

namespace daxen::lv2test {
namespace {

// Drives the plug-in through the test host to check which features and sample rates let it be
// created, and how its state document is saved, restored and refused. Each test makes its World
// before its Instances, since these keep a reference to it and have to be destroyed first. Values
// written through control() are followed by run(), so the plug-in has had a block to read them
// before document() saves the state and returns its text. The default and round-trip checks
// compare that text exactly, so key order and number format count too.
constexpr char kStateKey[] = DAXEN_LV2_URI "#state";
constexpr char kAtomString[] = "http://lv2plug.in/ns/ext/atom#String";
constexpr char kDefaultDocument[] =
    R"({"version":"0.1.0","params":{"bass":{"f32":1.0},"beat":{"i32":1},"drums":{"f32":1.0},)"
    R"("music":{"f32":1.0},"sound":{"string":"soul"},"voice":{"f32":1.0}},"fields":{}})";

// The terminator belongs to the stored bytes, because an atom String's size counts it; document()
// takes it off again. Passing another type offers good text under a wrong type.
StoredState document_state(const std::string& document, const char* type = kAtomString) {
    return StoredState{{kStateKey, StoredValue{type, document + '\0'}}};
}

struct InstantiationCase {
    const char* what;
    FeatureChoice features;
    double rate;
    bool created;
    const char* log_words;  // part of the one log line when not created
};

TEST(Lv2Instance, InstantiatesOnlyWithAMapAndASupportedRate) {
    // Ordered comparisons with NaN are false, so a range check that looks just for too low or too
    // high would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An empty {} keeps FeatureChoice's defaults: map, log and a block length of 4096, but no rate
    // option. Where the options carry a rate, it replaces the one passed to the host call: 0.0
    // with 96000 is created, 44100 with 1e6 is refused.
    const InstantiationCase cases[] = {
        {"every feature", {}, 44100.0, true, ""},
        {"no options at all", {true, true, std::nullopt, std::nullopt}, 48000.0, true, ""},
        {"the options' rate wins", {true, true, 96000.0f, 512}, 0.0, true, ""},
        {"lowest and highest rate", {true, true, 8000.0f, 64}, 384000.0, true, ""},
        {"no URID map", {false, true, std::nullopt, 4096}, 44100.0, false, "URID map"},
        {"no URID map, no log", {false, false, std::nullopt, 4096}, 44100.0, false, ""},
        {"rate too low", {}, 7999.0, false, "7999"},
        {"rate too high", {}, 384001.0, false, "384001"},
        {"options rate too high", {true, true, 1e6f, 4096}, 44100.0, false, "1000000"},
        {"options rate not a number", {true, true, nan, 4096}, 44100.0, false, "nan"},
    };
    // The plug-in's own log, opened when the library is first entered.
    const std::string own_log = ::testing::TempDir() + "lv2_instance_log.txt";
    // Lines left by an earlier run would be counted below.
    std::remove(own_log.c_str());
    ::setenv("DAXEN_KU_LOG", own_log.c_str(), 1);
    World world;
    std::size_t own_lines = 0;
    for (const auto& c : cases) {
        Instance instance(world, c.rate, c.features);
        EXPECT_EQ(instance.created(), c.created) << c.what;
        if (c.created || !c.features.log || !c.features.map) {
            // Without a map the host's log cannot be used; the plug-in's own log gets the line.
            EXPECT_TRUE(instance.log().lines.empty()) << c.what;
            if (!c.created) ++own_lines;
            continue;
        }
        // Stops the test on a wrong count, since lines[0] below needs an element.
        ASSERT_EQ(instance.log().lines.size(), 1u) << c.what;
        EXPECT_NE(instance.log().lines[0].find(c.log_words), std::string::npos)
            << c.what << ": " << instance.log().lines[0];
    }
    std::ifstream log(own_log);
    std::size_t lines = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find("not instantiated") == std::string::npos) continue;
        EXPECT_NE(line.find("URID map"), std::string::npos) << line;
        ++lines;
    }
    // The two cases without a map give 2. A refusal that reached the host's log and was written
    // here as well would raise the count.
    EXPECT_EQ(lines, own_lines);
}

TEST(Lv2Instance, SaveRestoreSaveIsIdentical) {
    World world;
    Instance first(world, 48000.0);
    ASSERT_TRUE(first.created());
    EXPECT_EQ(first.document(), kDefaultDocument);

    first.activate();
    first.control(0) = 5.0f;     // Industrial
    first.control(1) = 4322.0f;  // Beat number
    first.control(2) = 0.25f;    // Drums
    // Voice at +6 dB, which is 10^(6/20).
    first.control(5) = 1.9952624f;
    first.run(64);
    const auto saved = first.save();
    ASSERT_TRUE(saved);
    // document() depends on this: it returns an empty string unless the state holds exactly one
    // property.
    ASSERT_EQ(saved->size(), 1u);
    EXPECT_EQ(saved->begin()->first, kStateKey);
    EXPECT_EQ(saved->begin()->second.type, kAtomString);
    const std::string document = first.document();
    EXPECT_NE(document.find(R"("beat":{"i32":4322})"), std::string::npos) << document;
    EXPECT_NE(document.find(R"("sound":{"string":"industrial"})"), std::string::npos);

    // Into a fresh instance, inactive and then active.
    Instance second(world, 48000.0);
    ASSERT_EQ(second.restore(*saved), LV2_STATE_SUCCESS);
    // Compares type and bytes, terminator included, before the second instance has run a block.
    EXPECT_EQ(second.save(), saved);
    second.activate();
    second.run(64);  // the ports the host has not touched leave the restored values alone
    EXPECT_EQ(second.document(), document);
    // A restore into an active instance has to replace the earlier one, and the block after it
    // must not bring the old values back.
    ASSERT_EQ(second.restore(document_state(kDefaultDocument)), LV2_STATE_SUCCESS);
    second.run(64);
    EXPECT_EQ(second.document(), kDefaultDocument);

    // A port the host then moves is applied again.
    second.control(1) = 17.0f;
    second.run(64);
    EXPECT_NE(second.document().find(R"("beat":{"i32":17})"), std::string::npos);
}

TEST(Lv2Instance, RefusedStatesChangeNothing) {
    World world;
    Instance instance(world, 44100.0);
    ASSERT_TRUE(instance.created());
    instance.activate();
    instance.control(1) = 42.0f;
    instance.run(16);
    // Beat 42 is not the default 1, so a refused restore that fell back to the defaults would show
    // up too.
    const std::string before = instance.document();

    struct Case {
        const char* what;
        StoredState state;
        LV2_State_Status status;
    };
    // An empty store makes retrieve_value return null. The Chunk case carries valid text, so the
    // type alone gets it refused. The long text is 1048577 spaces, one more than 1 MiB, and C0 AF
    // is an overlong form of '/', which UTF-8 forbids.
    const Case cases[] = {
        {"no document", {}, LV2_STATE_ERR_NO_PROPERTY},
        {"not a string", document_state(kDefaultDocument, "http://lv2plug.in/ns/ext/atom#Chunk"),
         LV2_STATE_ERR_BAD_TYPE},
        {"not JSON", document_state("{\"params\":"), LV2_STATE_ERR_UNKNOWN},
        {"no fields", document_state(R"({"params":{"beat":{"i32":7}}})"), LV2_STATE_ERR_UNKNOWN},
        {"too long", document_state(std::string((1u << 20) + 1, ' ')), LV2_STATE_ERR_UNKNOWN},
        {"bad UTF-8", document_state("{\"params\":{},\"fields\":{\"a\":\"\xC0\xAF\"}}"),
         LV2_STATE_ERR_UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instance.restore(c.state), c.status) << c.what;
        EXPECT_EQ(instance.document(), before) << c.what;
    }
    // Six refusals make six lines, with none from creating the instance or running it.
    EXPECT_EQ(instance.log().lines.size(), std::size(cases));

    // The same reader's clamps: out-of-range values come back in range, unknown ids skipped.
    ASSERT_EQ(
        instance.restore(document_state(
            R"({"params":{"beat":{"i32":12000},"drums":{"f32":9.0},"x":{"i32":1}},"fields":{}})")),
        LV2_STATE_SUCCESS);
    // No block runs in between, so this shows what restore itself took in: 12000 became 9999 and
    // 9.0 became 1.9952624.
    const std::string clamped = instance.document();
    EXPECT_NE(clamped.find(R"("beat":{"i32":9999})"), std::string::npos) << clamped;
    EXPECT_NE(clamped.find(R"("drums":{"f32":1.9952624})"), std::string::npos) << clamped;
}

// States go through hosts' own serialisation: lilv writes and reads them as Turtle.
TEST(Lv2Instance, StateSurvivesLilvsTurtleRoundTrip) {
    World world;
    Instance first(world, 44100.0);
    first.activate();
    first.control(1) = 99.0f;
    first.run(16);
    const std::string document = first.document();

    // The instances and lilv have to share this map, as an id has its meaning in the map that gave
    // it.
    UridMap& u = world.urids();
    // The port getter returns null, so no control values enter the state and beat 99 has to travel
    // in the plug-in's own document.
    LilvState* state = lilv_state_new_from_instance(
        world.plugin(), first.lilv(), u.feature_map(), nullptr, nullptr, nullptr, nullptr,
        [](const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; }, nullptr,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_NE(state, nullptr);
    // The text holds URIs, not ids: unmap supplies them for writing, and map turns them into ids
    // again on reading.
    char* text = lilv_state_to_string(world.world(), u.feature_map(), u.feature_unmap(), state,
                                      "urn:daxen:test-state", nullptr);
    ASSERT_NE(text, nullptr);
    LilvState* read = lilv_state_new_from_string(world.world(), u.feature_map(), text);
    ASSERT_NE(read, nullptr);

    Instance second(world, 44100.0);
    // No port setter is passed either, so the fresh instance can get beat 99 from the restored
    // document alone.
    lilv_state_restore(read, second.lilv(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(second.document(), document);

    lilv_state_free(read);
    lilv_free(text);
    lilv_state_free(state);
}

}  // namespace
}  // namespace daxen::lv2test
