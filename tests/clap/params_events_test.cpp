// Parameter texts, typed entry, parameter events and the process call's handling of buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

// GoogleTest builds a new fixture for each test, so parameter changes do not carry over from one
// to the next. The bundle is declared before the instance, so it is opened first and closed last,
// after the instance that uses its code is gone.
class ClapParamsTest : public ::testing::Test {
  protected:
    LoadedBundle bundle;
    Instance instance{bundle};

    // Turns the call's bool and out-parameter into an optional. The starting value -1 lies outside
    // the expected results, so a call that reports success without writing a value fails the
    // comparison.
    std::optional<double> typed(abi::Id id, const char* text) {
        double value = -1.0;
        if (!instance.params().text_to_value(instance.plugin(), id, text, &value)) {
            return std::nullopt;
        }
        return value;
    }
};

// Beat texts count from 1 while host values count from 0, so 41 reads "42". The gain texts are
// rounded to one decimal, so the way back is compared within a tolerance.
TEST_F(ClapParamsTest, ValueTextsRoundTripThroughTypedEntry) {
    struct Case {
        abi::Id id;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {kSoundId, 0.0, "Soul School"},
        {kSoundId, 3.0, "Cold 808"},
        {kSoundId, 6.0, "Gospel"},
        {kBeatId, 0.0, "1"},
        {kBeatId, 41.0, "42"},
        {kBeatId, 9998.0, "9999"},
        {kDrumsId, 0.88223517, "0.0 dB"},
        {kBassId, 1.0, "6.0 dB"},
        {kMusicId, 0.0, "-inf dB"},
        {kVoiceId, 0.77834, "-6.0 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(instance.text(c.id, c.value), c.text);
        const auto parsed = typed(c.id, c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_NEAR(*parsed, c.value, 1e-4);
        // The parsed gain may differ slightly from the original, but it must still show the same
        // text.
        EXPECT_EQ(instance.text(c.id, *parsed), c.text);
    }
}

// Numbers outside the range are clamped: beat "10000" gives 9998, the value of beat 9999, and "12
// dB" gives the top, 1.0. Sound names are trimmed but must match in full and in case, so "cold
// 808" is refused, whereas "-INF dB" is accepted in capitals.
TEST_F(ClapParamsTest, TypedEntryClampsOrRejects) {
    struct Case {
        abi::Id id;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {kSoundId, "  Soul School \t", 0.0},
        {kSoundId, "soul", std::nullopt},
        {kSoundId, "cold 808", std::nullopt},
        {kBeatId, "0", 0.0},
        {kBeatId, "10000", 9998.0},
        {kBeatId, "+42", 41.0},
        {kBeatId, "4x2", std::nullopt},
        {kDrumsId, "-INF dB", 0.0},
        {kDrumsId, "-in", 0.0},
        {kDrumsId, "-120", 0.0},
        {kDrumsId, "12 dB", 1.0},
        {kDrumsId, "loud", std::nullopt},
        {kBassId, "\xff\xfe", std::nullopt},       // not UTF-8
        {kSoundId, "Cold 808\xc3", std::nullopt},  // truncated UTF-8 sequence
        {12345, "1", std::nullopt},                // no such parameter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = typed(c.id, c.text);
        // Once both sides agree on having a value, testing parsed alone is enough before *c.value
        // is read.
        ASSERT_EQ(parsed.has_value(), c.value.has_value());
        if (parsed) {
            EXPECT_NEAR(*parsed, *c.value, 1e-4);
        }
    }
    double value = 0.0;
    // A null text and a null destination are both refused by returning false.
    EXPECT_FALSE(instance.params().text_to_value(instance.plugin(), kBeatId, nullptr, &value));
    EXPECT_FALSE(instance.params().text_to_value(instance.plugin(), kBeatId, "1", nullptr));
}

TEST_F(ClapParamsTest, ValueTextIsCutToTheBuffer) {
    // The buffer starts without a terminator, so the comparison holds only if the plug-in writes
    // one: three letters of "Soul School" and the zero fill the four bytes.
    char small[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(instance.params().value_to_text(instance.plugin(), kSoundId, 0.0, small, 4));
    EXPECT_STREQ(small, "Sou");
    // With size 0 there is no room even for the terminator, so the call must fail instead of
    // cutting the text.
    EXPECT_FALSE(instance.params().value_to_text(instance.plugin(), kSoundId, 0.0, small, 0));
    EXPECT_FALSE(instance.params().value_to_text(instance.plugin(), kSoundId, 0.0, nullptr, 4));
    EXPECT_FALSE(instance.params().value_to_text(instance.plugin(), 7, 0.0, small, 4));
    EXPECT_FALSE(
        instance.params().value_to_text(instance.plugin(), kDrumsId, std::nan(""), small, 4));
}

// The instance is never activated here, so flush alone has to carry the events to the parameters.
// One list mixes good and bad events to show that a bad one does not stop those around it.
TEST_F(ClapParamsTest, FlushAppliesEventsWhileInactive) {
    EventList events;
    events.param(0, kBeatId, 41.0);
    events.param(0, kSoundId, 3.0);
    events.param(0, kDrumsId, std::nan(""));  // never reaches the parameter
    events.param(0, kBassId, 1e300);          // clamped to the top of the range
    events.param(0, 999, 1.0);                // unknown id, ignored
    events.note(abi::kEventNoteOn, 0, 60);    // not a parameter event, ignored
    instance.params().flush(instance.plugin(), events.list(), nullptr);
    EXPECT_EQ(instance.text(kBeatId, instance.value(kBeatId)), "42");
    EXPECT_EQ(instance.text(kSoundId, instance.value(kSoundId)), "Cold 808");
    // The drums value is still the one the instance started with, as the NaN was its only event.
    EXPECT_NEAR(instance.value(kDrumsId), 0.88223517, 1e-7);
    EXPECT_EQ(instance.value(kBassId), 1.0);
    // A null list is an empty list.
    instance.params().flush(instance.plugin(), nullptr, nullptr);
}

TEST_F(ClapParamsTest, EventsOfABlockApplyBeforeItIsProcessed) {
    ASSERT_TRUE(instance.activate());
    Outputs outputs(256);
    EventList events;
    // Frame 255 is the last one of the block, yet the value read after the call is already the new
    // one.
    events.param(255, kBeatId, 1.0);  // the offset within the block does not matter
    ASSERT_EQ(instance.process(outputs, 256, &events), abi::kProcessContinue);
    EXPECT_EQ(instance.text(kBeatId, instance.value(kBeatId)), "2");
}

// Before a beat arrives the output is silence; every connected stem output is cleared, and
// missing or narrow ports are tolerated.
TEST_F(ClapParamsTest, ProcessClearsOutputsAndSurvivesOddBuffers) {
    const auto* tail = instance.extension<abi::PluginTail>("clap.tail");
    ASSERT_TRUE(instance.activate(48000.0, 512));
    // The tail is 0 before the first block and UINT32_MAX after it, the value CLAP hosts take as
    // an endless tail.
    EXPECT_EQ(tail->get(instance.plugin()), 0u);

    // The samples start at 0.5, so a zero proves that the plug-in wrote there.
    Outputs outputs(512);
    ASSERT_EQ(instance.process(outputs, 512), abi::kProcessContinue);
    // Checking the first frame on the left and the last on the right shows that both channels and
    // both ends of the block are cleared.
    for (uint32_t port = 0; port < 5; ++port) {
        EXPECT_EQ(outputs.at(port, 0, 0), 0.0f);
        EXPECT_EQ(outputs.at(port, 1, 511), 0.0f);
    }
    EXPECT_EQ(tail->get(instance.plugin()), UINT32_MAX);

    Outputs narrow(512, 2);
    narrow.buffers[2].channel_count = 0;  // a stem port given with no channels
    EXPECT_EQ(instance.process(narrow, 512), abi::kProcessContinue);
    // The connected stem in front of the port without channels must still be cleared.
    EXPECT_EQ(narrow.at(1, 0, 100), 0.0f);

    Outputs no_main(512, 0);
    // Here the main port has no sample memory and no stem is connected. The second call on these
    // buffers also asks for zero frames.
    no_main.buffers[0].data32 = nullptr;
    EXPECT_EQ(instance.process(no_main, 256), abi::kProcessContinue);
    EXPECT_EQ(instance.process(no_main, 0), abi::kProcessContinue);

    // A zeroed process record has no output buffers and no event list, and is still a valid block;
    // a null record is an error.
    abi::Process bare{};
    bare.frames_count = 64;
    EXPECT_EQ(instance.plugin()->process(instance.plugin(), &bare), abi::kProcessContinue);
    EXPECT_EQ(instance.plugin()->process(instance.plugin(), nullptr), abi::kProcessError);
}

TEST_F(ClapParamsTest, RefusesToActivateWithoutAUsableSampleRate) {
    for (double rate : {0.0, -44100.0, std::nan(""), HUGE_VAL}) {
        // The plug-in's own activate is called here, not the wrapper, so that the frame range can
        // be given and the refusal seen directly.
        EXPECT_FALSE(instance.plugin()->activate(instance.plugin(), rate, 1, 512)) << rate;
    }
    // After the refusals the instance must still be inactive, so neither a block nor the start of
    // processing is accepted.
    Outputs outputs(64);
    EXPECT_EQ(instance.process(outputs, 64), abi::kProcessError);
    EXPECT_FALSE(instance.plugin()->start_processing(instance.plugin()));
}

}  // namespace
}  // namespace daxen::testing

namespace daxen::testing {
namespace {

// Every beat value and every sound, through the params extension and through events: the
// host value is the exact whole number of the step, its text names that step, the text
// reads back to the same number, and the state stores it. Host values that are not whole
// round to the nearest step.
TEST(ClapWholeSteps, EveryStepIsAWholeNumberBothWays) {
    LoadedBundle bundle;
    Instance instance(bundle);
    ASSERT_TRUE(instance.activate(48000.0, 64));
    const auto& params = instance.params();
    Outputs outputs(64);
    // steps is the highest host value, not the number of values: the loop includes it and so
    // covers 9999 beats and 7 sounds.
    const struct {
        abi::Id id;
        int steps;
        std::function<std::string(int)> text;
    } stepped[] = {
        {kBeatId, 9998, [](int v) { return std::to_string(v + 1); }},
        {kSoundId, 6,
         [](int v) {
             // The position in this array is the host value, so 3 must name "Cold 808".
             const char* names[] = {"Soul School", "Orchestra",  "Stadium", "Cold 808",
                                    "Maximal",     "Industrial", "Gospel"};
             return std::string(names[v]);
         }},
    };
    for (const auto& p : stepped) {
        for (int v = 0; v <= p.steps; ++v) {
            const auto h = static_cast<double>(v);
            const std::string text = p.text(v);
            // ASSERT ends the test at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ(instance.text(p.id, h), text) << v;
            double typed = -1.0;
            ASSERT_TRUE(params.text_to_value(instance.plugin(), p.id, text.c_str(), &typed));
            ASSERT_EQ(typed, h) << text;
            // By flush while inactive and by a process event: the host reads back v exactly.
            EventList events;
            events.param(0, p.id, h);
            // Even values travel in a process call and odd ones through flush. Both branches leave
            // the instance active, which the next even value relies on.
            if (v % 2 == 0) {
                instance.process(outputs, 64, &events);
            } else {
                instance.deactivate();
                params.flush(instance.plugin(), events.list(), nullptr);
                ASSERT_TRUE(instance.activate(48000.0, 64));
            }
            ASSERT_EQ(instance.value(p.id), h) << v;
        }
    }
    // The state holds the plain value; loading it gives the same whole host value.
    EventList last;
    last.param(0, kBeatId, 4321.0);
    last.param(0, kSoundId, 5.0);
    instance.process(outputs, 64, &last);
    // The document counts beats from 1, so host value 4321 is stored as 4322, and it stores the
    // sound as a lower-case name instead of its number 5.
    const std::string document = instance.document();
    EXPECT_NE(document.find(R"("beat":{"i32":4322})"), std::string::npos) << document;
    EXPECT_NE(document.find(R"("sound":{"string":"industrial"})"), std::string::npos);
    // A second instance, never activated, takes the state, so the values read from it can only
    // come from the document.
    Instance other(bundle);
    ASSERT_TRUE(other.load_document(document));
    EXPECT_EQ(other.value(kBeatId), 4321.0);
    EXPECT_EQ(other.value(kSoundId), 5.0);

    // Halves go up: 41.5 becomes 42 and 2.5 becomes 3, where rounding to even would give 2.
    // 4320.99987 must become 4321, which cutting off the fraction would miss. Values outside the
    // range end at its limits, 0 and 9998.
    const struct {
        abi::Id id;
        double host;
        double whole;
    } rounding[] = {
        {kBeatId, 4320.99987, 4321.0}, {kBeatId, 41.4, 41.0},   {kBeatId, 41.5, 42.0},
        {kBeatId, -3.0, 0.0},          {kBeatId, 1e12, 9998.0}, {kSoundId, 4.99999988, 5.0},
        {kSoundId, 2.5, 3.0},          {kSoundId, 0.49, 0.0},
    };
    for (const auto& r : rounding) {
        EventList events;
        events.param(0, r.id, r.host);
        instance.process(outputs, 64, &events);
        EXPECT_EQ(instance.value(r.id), r.whole) << r.host;
        // The text must follow the same rounding as the value: 41.5 reads "43", just as 42 does.
        EXPECT_EQ(instance.text(r.id, r.host), instance.text(r.id, r.whole)) << r.host;
    }
}

}  // namespace
}  // namespace daxen::testing
