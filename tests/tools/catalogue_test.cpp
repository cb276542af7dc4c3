// The catalogue search: every beat once, and each filter keeps exactly the beats whose titles
// say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue.hpp"

namespace daxen::cli {
namespace {

// The search with an empty query runs once, on the first call, and its result is kept for the
// tests that follow. Filter tests take their expected beats from this list.
const std::vector<BeatTitle>& whole_catalogue() {
    static const std::vector<BeatTitle> all = search_catalogue(CatalogueQuery{});
    return all;
}

// The beats of the whole catalogue that `keep` accepts, by their titles.
template <typename Keep>
std::vector<std::string> titles_where(Keep keep) {
    // Lines keep catalogue order, so comparing them with a search result checks order and
    // duplicates as well as membership.
    std::vector<std::string> lines;
    for (const BeatTitle& title : whole_catalogue()) {
        if (keep(title)) lines.push_back(title_line(title));
    }
    return lines;
}

std::vector<std::string> titles_of(const CatalogueQuery& query) {
    std::vector<std::string> lines;
    for (const BeatTitle& title : search_catalogue(query)) lines.push_back(title_line(title));
    return lines;
}

bool has_chord(const BeatTitle& title, const std::string& name) {
    const auto names = chord_names(title);
    // Whole names are compared, so a longer chord name that merely contains this one does not
    // count.
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Catalogue, HoldsEveryBeatOnceInOrder) {
    const auto& all = whole_catalogue();
    ASSERT_EQ(all.size(), 69993u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Each sound takes a run of 9999 beats, seven runs in all: i = 9998 is sound 0, beat 9999,
        // and i = 9999 is sound 1, beat 1.
        EXPECT_EQ(all[i].sound_index, i / 9999);
        EXPECT_EQ(all[i].beat, static_cast<std::int32_t>(i % 9999) + 1);
        EXPECT_EQ(all[i].bars, 24u);
        EXPECT_EQ(chord_names(all[i]).size(), 4u);
    }
    // The first beat's tempo draw is known: 83 + 8 x 0.7113 rounds to 89 BPM.
    EXPECT_EQ(title_line(all[0]).rfind("Soul School, beat 1: 89 BPM, ", 0), 0u)
        << title_line(all[0]);
}

TEST(Catalogue, FiltersKeepExactlyTheBeatsTheirTitlesName) {
    CatalogueQuery key;
    // Tonic 6 is F#, six semitones above C. The expected list holds only minor titles, so an F#
    // beat in any other mode would fail the comparison.
    key.key_tonics = {6};
    EXPECT_EQ(titles_of(key), titles_where([](const BeatTitle& t) { return t.key == "F# minor"; }));

    CatalogueQuery chords;
    // A beat must contain both chords; one of them is not enough.
    chords.chords = {"Bb7", "Gm7"};
    EXPECT_EQ(titles_of(chords), titles_where([](const BeatTitle& t) {
                  return has_chord(t, "Bb7") && has_chord(t, "Gm7");
              }));

    CatalogueQuery mixed;
    // Listed out of order on purpose of the comparison: results must still come in catalogue
    // order, sound 3 before sound 6.
    mixed.sounds = {6, 3};
    mixed.tempo = TempoRange{85.0f, 95.0f};
    mixed.beats = BeatRange{100, 2000};
    const auto found = titles_of(mixed);
    // Two empty lists would compare equal and prove nothing.
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(found, titles_where([](const BeatTitle& t) {
                  return (t.sound_index == 3 || t.sound_index == 6) && t.tempo >= 85.0f &&
                         t.tempo <= 95.0f && t.beat >= 100 && t.beat <= 2000;
              }));

    // The limit keeps the first three matches in order, not just any three.
    mixed.limit = 3;
    EXPECT_EQ(titles_of(mixed), std::vector<std::string>(found.begin(), found.begin() + 3));
}

TEST(Catalogue, HostTempoPlansEveryBeatAtIt) {
    CatalogueQuery query;
    query.host_tempo = 97.3f;
    // A range of zero width passes only beats whose tempo equals the host's exactly, so a full
    // count shows that all of them took it.
    query.tempo = TempoRange{97.3f, 97.3f};
    query.sounds = {1};
    query.rate = 44100;
    const auto found = search_catalogue(query);
    ASSERT_EQ(found.size(), 9999u);
    // round(44100 * 5760 / 97.3) frames.
    EXPECT_EQ(title_line(found[41]).substr(0, 25), "Orchestra, beat 42: 97.3 ");
    // 24 bars of 4 beats at 60 seconds per minute give the 5760; 2610647 frames / 44100 is 59.198
    // s, printed as 59.2. Index 41 is beat 42 because beats count from 1.
    EXPECT_NE(title_line(found[41]).find(", 24 bars, 59.2 s"), std::string::npos);

    query.host_tempo = 200.0f;  // held to 180, as the plug-in does
    query.tempo = TempoRange{180.0f, 180.0f};
    // A tempo left at 200 would fall outside the range and find nothing.
    EXPECT_EQ(search_catalogue(query).size(), 9999u);
}

}  // namespace
}  // namespace daxen::cli
