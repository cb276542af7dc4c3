// Keys, chords and ranges as users type them: enharmonic spellings agree, bad ones are refused.
#include <gtest/gtest.h>

#include <limits>

#include "key_names.hpp"
#include "number_ranges.hpp"

namespace daxen::cli {
namespace {

// Runs the parsers for keys, chords, tempo ranges and beat ranges over tables of typed text. Each
// row pairs the text with the expected value, and an empty optional, a false flag or a zero marks
// text that must be refused. For keys and chords the matching check function is tested too, since
// it supplies the message that explains a refusal.
TEST(Spellings, KeysMatchEnharmonicallyAndOnlyMinorKeysAreAccepted) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> tonic;
    };
    // The tonic counts semitones up from C: E# is 4+1=5, the same as F, and Cb wraps from 0 down
    // to 11. Case is ignored in "fm" and "MINOR", yet "FM" is refused. One space may stand before
    // the suffix, but two, or a leading one, are refused.
    const Case cases[] = {
        {"F minor", 5}, {"Fm", 5},        {"fm", 5},        {"F min", 5},    {"Fmin", 5},
        {"E#m", 5},     {"F#m", 6},       {"Gb minor", 6},  {"gb MINOR", 6}, {"Bbm", 10},
        {"A#m", 10},    {"Cb minor", 11}, {"B minor", 11},  {"C#m", 1},      {"Db Minor", 1},
        {"F", {}},      {"F major", {}},  {"FM", {}},       {"Fmaj", {}},    {"H minor", {}},
        {"F##m", {}},   {"Fm7", {}},      {"F  minor", {}}, {" Fm", {}},     {"", {}},
        {"minor", {}},  {"F\u266Fm", {}}, {"Fminor7", {}},  {"E# minor", 5}, {"Abm", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_key(c.text), c.tonic) << '"' << c.text << '"';
        // check_key must agree with parse_key on every row: its message is empty exactly when the
        // key is accepted.
        EXPECT_EQ(check_key(c.text).empty(), c.tonic.has_value()) << c.text;
    }
    // The refusal lists the accepted forms.
    EXPECT_NE(check_key("F major").find("m, min or minor"), std::string::npos);
}

TEST(Spellings, ChordsAreRewrittenInTheTitlesSpelling) {
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    // Each black key has one spelling in the result, whichever was typed: A# gives Bb, Gb gives
    // F#, Db gives C# and G# gives Ab. The whole text must match, so "Cmaj77" fails.
    const Case cases[] = {
        {"Am7", "Am7"},   {"A#7", "Bb7"},   {"Bb7", "Bb7"}, {"Gbmaj7", "F#maj7"},
        {"Dbm7", "C#m7"}, {"G#m7", "Abm7"}, {"e7", "E7"},   {"Cmaj7", "Cmaj7"},
        {"Am", {}},       {"A", {}},        {"Amaj", {}},   {"Am9", {}},
        {"A m7", {}},     {"Xm7", {}},      {"", {}},       {"Cmaj77", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_chord(c.text), c.name) << '"' << c.text << '"';
    EXPECT_NE(check_chord("Am9").find("m7, maj7 or 7"), std::string::npos);
}

TEST(Spellings, TempoRanges) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        bool valid;
        float low;
        float high;
    };
    // A missing upper end means infinity and a missing lower end means 0, though "0" alone is
    // refused. A single number is a range with equal ends.
    const Case cases[] = {
        {"90", true, 90.0f, 90.0f},    {"97.3", true, 97.3f, 97.3f},
        {"85-95", true, 85.0f, 95.0f}, {"120-", true, 120.0f, kInf},
        {"-100", true, 0.0f, 100.0f},  {"60.5-60.5", true, 60.5f, 60.5f},
        {"95-85", false, 0.0f, 0.0f},  {"0", false, 0.0f, 0.0f},
        {"-", false, 0.0f, 0.0f},      {"fast", false, 0.0f, 0.0f},
        {"90-x", false, 0.0f, 0.0f},   {"nan", false, 0.0f, 0.0f},
        {"inf", false, 0.0f, 0.0f},    {"-5-10", false, 0.0f, 0.0f},
        {"", false, 0.0f, 0.0f},       {"90 - 95", false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto range = parse_tempo_range(c.text);
        ASSERT_EQ(range.has_value(), c.valid);
        // Refused rows stop here; their low and high are fillers.
        if (!range) continue;
        EXPECT_EQ(range->low, c.low);
        EXPECT_EQ(range->high, c.high);
    }
    // The upper end belongs to the range.
    EXPECT_TRUE(parse_tempo_range("85-95")->contains(95.0f));
    EXPECT_FALSE(parse_tempo_range("85-95")->contains(95.01f));
}

TEST(Spellings, BeatRanges) {
    struct Case {
        const char* text;
        std::int32_t first;  // 0: refused
        std::int32_t last;
    };
    // Beats run from 1 to 9999, which leaves 0 free as the mark for refusal. Unlike tempos, open
    // ranges such as "1-" and "-5" are refused.
    const Case cases[] = {{"7", 7, 7},         {"1-50", 1, 50}, {"9999", 9999, 9999},
                          {"1-9999", 1, 9999}, {"0", 0, 0},     {"10000", 0, 0},
                          {"50-1", 0, 0},      {"1-", 0, 0},    {"-5", 0, 0},
                          {"1-10000", 0, 0},   {"x", 0, 0},     {"1.5", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto range = parse_beat_range(c.text);
        ASSERT_EQ(range.has_value(), c.first != 0);
        if (!range) continue;
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
    }
}

}  // namespace
}  // namespace daxen::cli
