// The six parameters through the edit controller: information, and every Beat number and Sound
// through the conversions, the texts and the processor's parameter changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

// Internal to this file, like text below, so it does not clash with functions of the same name in
// other test files of the program.
Vst3Module& module() {
    static Vst3Module instance;
    return instance;
}

std::u16string text(const char16_t* units) {
    return std::u16string(units);
}

TEST(Params, InformationRecords) {
    Vst3Instance instance(module());
    v3::IEditController* c = instance.controller();
    // One row per parameter, in index order. Hosts keep automation and saved values under the id,
    // so a changed id would cut existing projects off from the parameter.
    struct Expected {
        v3::ParamID id;
        const char16_t* title;
        const char16_t* units;
        int32_t steps;
        double default_normalized;
        int32_t flags;
    };
    // The step count is the number of values less one: 6 steps for the 7 sounds, 9998 for the
    // beats 1 to 9999. Zero means a continuous value, as for the four levels.
    const Expected expected[] = {
        {109627663, u"Sound", u"", 6, 0.0, v3::kParamCanAutomate | v3::kParamIsList},
        {3019702, u"Beat number", u"", 9998, 0.0, v3::kParamCanAutomate},
        {95864205, u"Drums", u"dB", 0, 0.88223517, v3::kParamCanAutomate},
        {3016415, u"Bass", u"dB", 0, 0.88223517, v3::kParamCanAutomate},
        {104263205, u"Music", u"dB", 0, 0.88223517, v3::kParamCanAutomate},
        {112386354, u"Voice", u"dB", 0, 0.88223517, v3::kParamCanAutomate},
    };
    ASSERT_EQ(c->vtbl->controller.get_parameter_count(c), 6);
    for (int32_t i = 0; i < 6; ++i) {
        v3::ParameterInfo info{};
        ASSERT_EQ(c->vtbl->controller.get_parameter_info(c, i, &info), v3::kResultOk);
        const Expected& e = expected[i];
        EXPECT_EQ(info.id, e.id);
        EXPECT_EQ(text(info.title), e.title);
        EXPECT_EQ(text(info.short_title), e.title);
        EXPECT_EQ(text(info.units), e.units);
        EXPECT_EQ(info.step_count, e.steps);
        // The expected default is written with eight decimals only, hence the tolerance. The
        // current value of a new instance is held to the reported default far more tightly below.
        EXPECT_NEAR(info.default_normalized_value, e.default_normalized, 1e-7);
        EXPECT_EQ(info.unit_id, 0);
        EXPECT_EQ(info.flags, e.flags);
        EXPECT_DOUBLE_EQ(c->vtbl->controller.get_param_normalized(c, e.id),
                         info.default_normalized_value);
    }
    v3::ParameterInfo info{};
    // Index 6 is one past the last parameter, and 12345 is none of the ids above.
    EXPECT_EQ(c->vtbl->controller.get_parameter_info(c, 6, &info), v3::kInvalidArgument);
    EXPECT_EQ(c->vtbl->controller.set_param_normalized(c, 12345, 0.5), v3::kInvalidArgument);
}

// Plain -> normalized -> plain, the text of the value and back, and a parameter change in a
// processed block: each gives the same whole number, for every value.
TEST(Params, EveryBeatNumberAndSoundSurvivesEveryRoundTrip) {
    Vst3Instance instance(module());
    // The parameter changes below travel through process, which answers kNotInitialized until the
    // instance has been started.
    instance.start(44100.0, 64);
    v3::IEditController* c = instance.controller();
    Outputs outputs(0);
    struct Case {
        v3::ParamID id;
        int min;
        int max;
    };
    for (const Case& range : {Case{kBeatId, 1, 9999}, Case{kSoundId, 0, 6}}) {
        // A double, so that the products below and both arguments of std::min have the same type.
        const double steps = range.max - range.min;
        for (int plain = range.min; plain <= range.max; ++plain) {
            const double normalized =
                c->vtbl->controller.plain_param_to_normalized(c, range.id, plain);
            // Hosts turn a normalized value into a step by rounding or, as the interface's
            // discrete convention does, by truncating normalized x (steps + 1).
            ASSERT_EQ(std::round(normalized * steps), plain - range.min) << plain;
            // Beat 42 is step 41: 41 / 9998 x 9999 is about 41.004, which truncates to 41. At the
            // top, 1.0 x 9999 gives 9999, one step too many, so the result is capped at 9998.
            ASSERT_EQ(std::min(steps, std::floor(normalized * (steps + 1))), plain - range.min);
            ASSERT_EQ(c->vtbl->controller.normalized_param_to_plain(c, range.id, normalized),
                      plain);

            char16_t shown[128];
            ASSERT_EQ(c->vtbl->controller.get_param_string_by_value(c, range.id, normalized, shown),
                      v3::kResultOk);
            // Lies outside the normalized range, so a call that reports success without writing a
            // value is noticed.
            double typed = -1.0;
            ASSERT_EQ(c->vtbl->controller.get_param_value_by_string(c, range.id, shown, &typed),
                      v3::kResultOk);
            // Exact equality, not a tolerance: the text leads back to the very same double, so
            // typing a shown value again does not move the parameter.
            ASSERT_EQ(typed, normalized) << plain;

            ParameterChanges changes;
            changes.set(range.id, normalized);
            // A block of zero frames still applies the parameter changes, which keeps this loop
            // over some ten thousand values short. The controller then reads the value that the
            // processor took over.
            ASSERT_EQ(instance.process(outputs, 0, nullptr, &changes), v3::kResultOk);
            ASSERT_EQ(c->vtbl->controller.get_param_normalized(c, range.id), normalized) << plain;
        }
    }
    // Between two steps the nearest one is taken, halves away from zero.
    const double half = 0.5 / 9998.0;
    // This is step 41.5, which rounds up to 42; beats start at 1, so the plain value is 43. The
    // next line has step 41.4, which rounds down to 41 and gives beat 42.
    EXPECT_EQ(c->vtbl->controller.normalized_param_to_plain(c, kBeatId, 41.0 / 9998.0 + half), 43);
    EXPECT_EQ(c->vtbl->controller.normalized_param_to_plain(c, kBeatId, 41.4 / 9998.0), 42);
}

TEST(Params, TextsAndTypedValues) {
    Vst3Instance instance(module());
    v3::IEditController* c = instance.controller();
    const auto shown = [&](v3::ParamID id, double normalized) {
        char16_t out[128];
        EXPECT_EQ(c->vtbl->controller.get_param_string_by_value(c, id, normalized, out),
                  v3::kResultOk);
        return text(out);
    };
    // Step 3 of 6, counted from 0, is the fourth sound. For the levels, the default shows as 0.0
    // dB and the bottom of the range as -inf.
    EXPECT_EQ(shown(kSoundId, 3.0 / 6.0), u"Cold 808");
    EXPECT_EQ(shown(kBeatId, 0.0), u"1");
    EXPECT_EQ(shown(kDrumsId, 0.88223517), u"0.0");
    EXPECT_EQ(shown(kDrumsId, 0.0), u"-inf");

    // Takes the entry by value because the call wants a pointer to characters that are not const,
    // which data() gives only for a string that is not const itself.
    const auto typed = [&](v3::ParamID id, std::u16string entry, double* out) {
        return c->vtbl->controller.get_param_value_by_string(c, id, entry.data(), out);
    };
    double value = -1.0;
    // Spaces around a name are ignored, but its case counts, so the lower-case entry below is
    // refused with kResultFalse.
    EXPECT_EQ(typed(kSoundId, u"  Industrial ", &value), v3::kResultOk);
    EXPECT_EQ(value * 6.0, 5.0);
    EXPECT_EQ(typed(kSoundId, u"industrial", &value), v3::kResultFalse);
    // A number above the range is accepted and limited to 9999, the normalized 1.0.
    EXPECT_EQ(typed(kBeatId, u"10000", &value), v3::kResultOk);
    EXPECT_EQ(value, 1.0);
    // For a level, the case of the letters does not matter and the unit may be typed along.
    EXPECT_EQ(typed(kDrumsId, u"-INF dB", &value), v3::kResultOk);
    EXPECT_EQ(value, 0.0);
    // Half of a surrogate pair is not valid UTF-16. The entry is refused as a whole, although it
    // starts with a usable 4.
    std::u16string lone_surrogate = u"4";
    lone_surrogate += static_cast<char16_t>(0xD800);
    EXPECT_EQ(typed(kBeatId, lone_surrogate, &value), v3::kInvalidArgument);
    EXPECT_EQ(typed(12345, u"1", &value), v3::kInvalidArgument);
}

}  // namespace
}  // namespace daxen::vst3test
