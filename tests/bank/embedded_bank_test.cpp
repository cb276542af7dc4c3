// The bank data built into the library: it parses completely and its slices lie inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "shared_bank.hpp"

namespace daxen {
namespace {

// Checks the bank as built into the library, comparing what the shared parsed bank holds with the
// raw manifest and packed bytes it comes from. The entries must cover the samples from first to
// last without gap or overlap, and the names must be exactly the expected set.
TEST(EmbeddedBank, EveryManifestLineIsAnEntryInsideTheSamples) {
    const std::string_view manifest = embedded_manifest();
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.back(), '\0');
    EXPECT_NE(manifest.back(), '\n');
    // Adds 1 because the last line has no newline after it, as checked just above.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(manifest.begin(), manifest.end(), '\n')) + 1;

    const Bank& bank = shared_bank();
    EXPECT_EQ(bank.rate, 32000.0f);
    ASSERT_EQ(bank.entries.size(), lines);
    // Contiguous from the first frame to the last, in manifest order.
    std::uint64_t next = 0;
    for (const SampleEntry& entry : bank.entries) {
        EXPECT_EQ(entry.start, next) << entry.name;
        EXPECT_GT(entry.length, 0u) << entry.name;
        next = entry.start + entry.length;
    }
    EXPECT_EQ(next, bank.samples.size());
    // Written as two comparisons that must hold, so a NaN fails as well.
    for (const float s : bank.samples) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
}

TEST(EmbeddedBank, HoldsEveryInstrumentTheBeatsPlay) {
    const std::set<std::string> expected = {
        "piano", "organ", "vln", "cel",  "vsp",   "harp", "tpt", "tbn",   "bass",  "kick", "snare",
        "boom",  "timp",  "hat", "ohat", "crash", "tamb", "shk", "anvil", "brake", "chop", "ooh"};
    // A set, because an instrument may have several entries; a surplus name fails just like a
    // lacking one.
    std::set<std::string> names;
    for (const SampleEntry& entry : shared_bank().entries) names.insert(entry.name);
    EXPECT_EQ(names, expected);
}

TEST(EmbeddedBank, SampleCountIsTheStreamHeader) {
    const std::span<const std::uint8_t> packed = embedded_packed();
    ASSERT_GE(packed.size(), 4u);
    // Little-endian. The top byte is widened before the shift, since as an int a value of 128 or
    // more would reach the sign bit.
    const std::uint64_t header =
        packed[0] | packed[1] << 8 | packed[2] << 16 | std::uint64_t{packed[3]} << 24;
    EXPECT_EQ(shared_bank().samples.size(), header);
}

}  // namespace
}  // namespace daxen
