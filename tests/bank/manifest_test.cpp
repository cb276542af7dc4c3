// Manifest lines accepted and rejected when a bank is built.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bank.hpp"
#include "stream_builder.hpp"

namespace daxen {
namespace {

// Turns manifest text into a Bank and compares its entries with a table of lines and expected
// results. The table is used twice: line by line, then joined into one text, so that a bad line is
// seen to be skipped without harm to its neighbours. The audio has the same length in both cases,
// so ranges are judged against 100000 frames. The remaining tests cover line separators and a
// packed string that cannot be decoded.
constexpr std::uint32_t sample_count = 100000;

// A header without bit data decodes to silence of the given length.
Bank bank_with(std::string_view manifest) {
    return Bank::from_packed(test::StreamBuilder(sample_count).bytes(), manifest);
}

struct Line {
    std::string text;
    std::optional<SampleEntry> expected;  // nothing: the line is skipped
};

const std::vector<Line>& line_table() {
    // A range fits when start + length is at most 100000, so 100000 + 0 is accepted and 100001 + 0
    // is not. A plain 64-bit sum would turn 18446744073709551615 + 2 into 1 and let that line
    // through.
    static const std::vector<Line> table = {
        {"piano 36.05263379186209 0 83200", SampleEntry{"piano", 0, 83200, 36.05263379186209f}},
        {"kick 0 0 11200 trailing tokens", SampleEntry{"kick", 0, 11200, 0.0f}},
        {"timp 41.6 +10 +20", SampleEntry{"timp", 10, 20, 41.6f}},
        {"  hat\t0 \t5\t6  ", SampleEntry{"hat", 5, 6, 0.0f}},
        {"ooh 64 1 2\r", SampleEntry{"ooh", 1, 2, 64.0f}},
        {"Bass 28 3 4", SampleEntry{"Bass", 3, 4, 28.0f}},
        {"kick 0 88800 11200", SampleEntry{"kick", 88800, 11200, 0.0f}},  // ends at the end
        {"kick 0 100000 0", SampleEntry{"kick", 100000, 0, 0.0f}},
        {"kick 0 96800 11200", std::nullopt},  // ends 8000 frames past the end
        {"kick 0 100001 0", std::nullopt},
        {"kick 0 18446744073709551615 2", std::nullopt},  // start + length wraps in 64 bits
        {"kick 0 2 18446744073709551615", std::nullopt},
        {"kick 0 18446744073709551616 0", std::nullopt},  // too large for 64 bits
        {"kick 0 -1 20", std::nullopt},
        {"kick 0 1 -20", std::nullopt},
        {"kick 0 ++1 2", std::nullopt},
        {"kick 0 + 2 3", std::nullopt},
        {"kick 0 1x 2", std::nullopt},
        {"kick 0 0x10 2", std::nullopt},
        {"kick 0 1.5 2", std::nullopt},
        {"kick zero 0 1", std::nullopt},
        {"kick 60a 0 1", std::nullopt},
        {"kick nan 0 1", std::nullopt},
        {"kick 1e99 0 1", std::nullopt},  // beyond the f32 range
        {"kick 0 0", std::nullopt},
        {"kick", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    return table;
}

void expect_entry(const SampleEntry& actual, const SampleEntry& expected, const std::string& line) {
    EXPECT_EQ(actual.name, expected.name) << line;
    // An exact comparison: the parsed pitch must round to the same float as the literal in the
    // table.
    EXPECT_EQ(actual.pitch, expected.pitch) << line;
    EXPECT_EQ(actual.start, expected.start) << line;
    EXPECT_EQ(actual.length, expected.length) << line;
}

TEST(Manifest, EachLineAloneIsAcceptedOrSkipped) {
    for (const Line& line : line_table()) {
        const Bank bank = bank_with(line.text);
        if (!line.expected) {
            EXPECT_TRUE(bank.entries.empty()) << '"' << line.text << '"';
            continue;
        }
        // Must stop the test on failure, since entries[0] is read next.
        ASSERT_EQ(bank.entries.size(), 1u) << '"' << line.text << '"';
        expect_entry(bank.entries[0], *line.expected, line.text);
    }
}

TEST(Manifest, BadLinesLoseOnlyThemselves) {
    // All lines in one text, each ending in CR LF, with no line feed after the last.
    std::string text;
    // The pointers stay valid because the table is static.
    std::vector<const Line*> accepted;
    for (const Line& line : line_table()) {
        // The "ooh" line brings its own CR, so two of them stand before its line feed here.
        if (!text.empty()) text += "\r\n";
        text += line.text;
        if (line.expected) accepted.push_back(&line);
    }
    const Bank bank = bank_with(text);
    // Both lists are indexed together below, which also requires entries to keep the order of
    // their lines.
    ASSERT_EQ(bank.entries.size(), accepted.size());
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        expect_entry(bank.entries[i], *accepted[i]->expected, accepted[i]->text);
    }
}

TEST(Manifest, LineFeedsSeparateLines) {
    const Bank bank = bank_with("a 1 0 1\n\nb 2 0 1\r\n\r\nc 3 0 1\n");
    ASSERT_EQ(bank.entries.size(), 3u);
    EXPECT_EQ(bank.entries[2].name, "c");
    EXPECT_EQ(bank.samples.size(), sample_count);
    EXPECT_EQ(bank.rate, 32000.0f);
}

TEST(Manifest, ShortPackedStringFailsTheBuild) {
    // One byte short of the four-byte sample count. The manifest line asks for no frames, so its
    // range is not what fails.
    const std::vector<std::uint8_t> packed = {1, 0, 0};
    EXPECT_THROW(Bank::from_packed(packed, "kick 0 0 0"), std::runtime_error);
}

}  // namespace
}  // namespace daxen
