// Looking entries up by name, by variant number and by nearest pitch.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bank.hpp"

namespace daxen {
namespace {

// Entries carry their manifest position in `start`, so a result names itself.
Bank lookup_bank() {
    // Names are interleaved and pitches unsorted on purpose, so a lookup that relies on grouped or
    // ascending entries fails.
    const std::vector<std::pair<std::string, float>> rows = {
        {"bass", 28},    {"vln", 55.00f}, {"kick", 0},  {"bass", 31},    {"vln", 59.00f},
        {"bass", 34},    {"kick", 0},     {"bass", 37}, {"vln", 65.99f}, {"timp", 41.6f},
        {"timp", 34.5f}, {"timp", 37.3f}, {"tie", 62},  {"tie", 60},     {"tie", 64},
    };
    Bank bank;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bank.entries.push_back(SampleEntry{rows[i].first, i, 1, rows[i].second});
    }
    return bank;
}

// Walks the range with its iterators; indexing is checked separately.
std::vector<std::uint64_t> starts_of(const EntriesNamed& matches) {
    std::vector<std::uint64_t> starts;
    for (const SampleEntry& entry : matches) starts.push_back(entry.start);
    return starts;
}

TEST(Lookup, EntriesNamedMatchesWholeNameExactly) {
    const Bank bank = lookup_bank();
    const EntriesNamed bass = entries_named(bank, "bass");
    ASSERT_EQ(bass.size(), 4u);
    EXPECT_EQ(starts_of(bass), (std::vector<std::uint64_t>{0, 3, 5, 7}));
    // Compares addresses: indexing and iterating must lead to the same object, not to equal
    // copies.
    for (std::size_t i = 0; i < bass.size(); ++i) EXPECT_EQ(&bass[i], &*std::next(bass.begin(), i));

    // Differences in case, a shorter name, a trailing space and an empty name must all miss.
    for (const char* other : {"Bass", "bas", "bass ", "", "piano"}) {
        const EntriesNamed none = entries_named(bank, other);
        EXPECT_TRUE(none.empty()) << '"' << other << '"';
        EXPECT_EQ(none.begin(), none.end()) << '"' << other << '"';
    }
}

TEST(Lookup, VariantWrapsAroundTheMatches) {
    const Bank bank = lookup_bank();
    // The index is the variant modulo the number of matches. There are two kicks, at 2 and 6:
    // variant 5 gives 5 % 2 = 1, so 6, and the largest 64-bit value is odd and gives 6 too.
    // Narrowing or adding to the variant could break that last case.
    const struct {
        std::uint64_t variant;
        std::uint64_t start;
    } cases[] = {{0, 2}, {1, 6}, {4, 2}, {5, 6}, {std::numeric_limits<std::uint64_t>::max(), 6}};
    for (const auto& c : cases) {
        const SampleEntry* entry = variant_entry(bank, "kick", c.variant);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->start, c.start) << "variant " << c.variant;
    }
    // No match gives null, so the count must be tested before the modulo.
    EXPECT_EQ(variant_entry(bank, "snare", 0), nullptr);
}

TEST(Lookup, NearestPitchKeepsTheEarlierEntryOnTies) {
    const Bank bank = lookup_bank();
    // A later entry wins only if it is strictly nearer. For timp at 35.5 the distances are 6.1,
    // 1.0 and 1.8, which selects entry 10; for tie at 63, both 62 and 64 are 1 away and entry 12
    // stays.
    const struct {
        const char* name;
        float note;
        std::uint64_t start;
    } cases[] = {
        {"vln", 57.5f, 4},                         // 59 is 1.5 away, 55 is 2.5 away
        {"vln", 57.0f, 1},                         // exactly between 55 and 59: the earlier wins
        {"vln", 100.0f, 8},                        // beyond the highest recording
        {"vln", -5.0f, 1},   {"timp", 36.0f, 11},  // unsorted pitches: 37.3 is nearest
        {"timp", 35.5f, 10}, {"tie", 61.0f, 12},   // 62 comes before 60 in the manifest
        {"tie", 63.0f, 12},                        // 62 before 64
        {"tie", 64.0f, 14},
    };
    for (const auto& c : cases) {
        const SampleEntry* entry = nearest_pitch_entry(bank, c.name, c.note);
        ASSERT_NE(entry, nullptr) << c.name << " " << c.note;
        EXPECT_EQ(entry->start, c.start) << c.name << " " << c.note;
    }
    // Names are case-sensitive here as well, and a name without entries gives null whatever the
    // note.
    EXPECT_EQ(nearest_pitch_entry(bank, "Vln", 60.0f), nullptr);
}

}  // namespace
}  // namespace daxen
