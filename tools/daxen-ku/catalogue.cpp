// Walks the catalogue with the opening draws of each plan and keeps the beats that match.
#include "catalogue.hpp"

#include <algorithm>
#include <array>

#include "compose/rng.hpp"
#include "compose/styles.hpp"
#include "make/titles.hpp"

namespace daxen::cli {

namespace {

// Every chord name of the chord table in each of the twelve keys, so that matching a beat's
// progression needs no text building.
using ChordNameTable = std::array<std::array<std::string, kChordCount>, 12>;

// Row t holds the names at a transposition of t semitones, so a name is found as
// table[key_slot(transpose)][chord index]. The search builds the table once and shares it among
// all the beats it tests.
ChordNameTable chord_name_table() {
    ChordNameTable table;
    for (std::int32_t t = 0; t < 12; ++t) {
        for (std::size_t c = 0; c < kChordCount; ++c) table[t][c] = chord_name(c, t);
    }
    return table;
}

std::size_t key_slot(std::int32_t transpose) {
    // The remainder of a negative number is negative or zero in C++, so one % 12 is not enough for
    // an index: -3 stays -3, then adding 12 and reducing again gives 9. A transposition of 14
    // gives 2.
    return static_cast<std::size_t>(((transpose % 12) + 12) % 12);
}

bool has_chords(const BeatPlan& plan, const CatalogueQuery& query, const ChordNameTable& names) {
    const auto& in_key = names[key_slot(plan.transpose)];
    for (const std::string& wanted : query.chords) {
        // The position in the progression does not matter, and one occurrence satisfies a chord
        // that is asked for twice. The names are compared as exact text, so an enharmonic spelling
        // has to be rewritten before it gets here.
        const bool found = std::any_of(plan.progression.begin(), plan.progression.end(),
                                       [&](std::size_t c) { return in_key[c] == wanted; });
        if (!found) return false;
    }
    return true;
}

bool matches(const BeatPlan& plan, const CatalogueQuery& query, const ChordNameTable& names) {
    if (query.tempo && !query.tempo->contains(plan.tempo)) return false;
    if (!query.key_tonics.empty()) {
        // Transposition 0 stands for E, pitch class 4. The 1200 is a multiple of 12 that keeps the
        // sum from going negative, so the result stays within 0 to 11: a transposition of -4 gives
        // 1200 % 12 = 0, which is C.
        const std::int64_t tonic = (plan.transpose + 4 + 1200) % 12;
        if (std::find(query.key_tonics.begin(), query.key_tonics.end(), tonic) ==
            query.key_tonics.end()) {
            return false;
        }
    }
    return has_chords(plan, query, names);
}

}  // namespace

std::vector<BeatTitle> search_catalogue(const CatalogueQuery& query) {
    std::vector<std::uint64_t> sounds = query.sounds;
    if (sounds.empty()) {
        for (std::uint64_t s = 0; s < kStyleCount; ++s) sounds.push_back(s);
    }
    // unique drops only neighbouring duplicates, so the sort has to come first. It also gives the
    // results their index order, and a sound named twice is listed once.
    std::sort(sounds.begin(), sounds.end());
    sounds.erase(std::unique(sounds.begin(), sounds.end()), sounds.end());

    const ChordNameTable names = chord_name_table();
    const auto rate = static_cast<float>(query.rate);
    std::vector<BeatTitle> found;
    for (const std::uint64_t sound : sounds) {
        for (std::int32_t beat = query.beats.first; beat <= query.beats.last; ++beat) {
            // Each beat starts from a new generator, so no draws carry over from the beat before
            // it.
            Rng rng;
            const BeatPlan plan = plan_opening(sound, beat, query.host_tempo, rate, rng);
            if (!matches(plan, query, names)) continue;
            found.push_back(title_of_plan(plan, sound, beat, query.rate));
            // Leaving both loops here ends the planning as soon as the limit is filled; the result
            // is then the first matches in sound and beat order.
            if (query.limit != 0 && found.size() >= query.limit) return found;
        }
    }
    return found;
}

}  // namespace daxen::cli
