// The catalogue of every beat (7 sounds x 9999 numbers), searched by sound, key, chords,
// tempo and number from the plans alone, without building any audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "beat_title.hpp"
#include "number_ranges.hpp"

namespace daxen::cli {

struct CatalogueQuery {
    std::vector<std::uint64_t> sounds;     // any of these; empty: every sound
    std::vector<std::int64_t> key_tonics;  // pitch classes, any of these; empty: every key
    std::vector<std::string> chords;       // titles' spelling; all of them must occur
    std::optional<TempoRange> tempo;       // matched against the beat's own tempo
    BeatRange beats;
    std::optional<float> host_tempo;  // plan the beats at this tempo, as the plug-in would
    std::int32_t rate = 48000;        // the loop length in seconds depends on it
    std::size_t limit = 0;            // 0: no limit
};

// The matching beats in sound order (index order), then beat number order.
std::vector<BeatTitle> search_catalogue(const CatalogueQuery& query);

}  // namespace daxen::cli
