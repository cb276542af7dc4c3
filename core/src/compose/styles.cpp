// Style, chord, progression and kick-pattern tables.
#include "compose/styles.hpp"

namespace daxen {

// Holds the constant tables a beat is chosen from and the lookups into them. A sound index picks a
// style row, style_kind turns its id into a kind, and the kind selects the progression rows and
// kick patterns that a random draw then picks from. The tables refer to each other by position, so
// inserting or reordering rows changes what existing sound indices and draws produce.
const std::array<Style, kStyleCount> styles = {{
    {"soul", "Soul School", 83.0f, 91.0f, 4, 7, 0.57f, 0.55f},
    {"orchestra", "Orchestra", 84.0f, 97.0f, 3, 5, 0.55f, 0.6f},
    {"stadium", "Stadium", 83.0f, 102.0f, 1, 4, 0.51f, 0.6f},
    {"cold", "Cold 808", 86.0f, 112.0f, 0, 3, 0.5f, 0.8f},
    {"maximal", "Maximal", 78.0f, 94.0f, 0, 3, 0.53f, 0.9f},
    {"industrial", "Industrial", 75.0f, 109.0f, -3, 2, 0.5f, 0.9f},
    {"gospel", "Gospel", 74.0f, 98.0f, -1, 3, 0.54f, 1.0f},
}};

const Style& style_for_sound(std::uint64_t sound_index) {
    // The modulo keeps any index in range: 9 gives row 2, stadium.
    return styles[sound_index % kStyleCount];
}

// Compares the whole id, so renaming one in `styles` without changing it here turns that style
// into gospel with no error.
StyleKind style_kind(std::string_view id) {
    if (id == "soul") return StyleKind::soul;
    if (id == "orchestra") return StyleKind::orchestra;
    if (id == "stadium") return StyleKind::stadium;
    if (id == "cold") return StyleKind::cold;
    if (id == "maximal") return StyleKind::maximal;
    if (id == "industrial") return StyleKind::industrial;
    return StyleKind::gospel;
}

// Tones rise in thirds from the root and are not folded into one octave: row 1 is 3, 7, 10, 14,
// which is G, B, D and the F sharp above.
const std::array<Chord, kChordCount> chords = {{
    {{0, 3, 7, 10}, 0, "Em7"},
    {{3, 7, 10, 14}, 3, "Gmaj7"},
    {{5, 8, 12, 15}, 5, "Am7"},
    {{7, 10, 14, 17}, 7, "Bm7"},
    {{8, 12, 15, 19}, 8, "Cmaj7"},
    {{10, 14, 17, 20}, 10, "D7"},
}};

// Entries must stay below kChordCount. Row 0 reads Cmaj7, Bm7, Em7, Gmaj7.
const std::array<Progression, 10> progressions = {{
    {4, 3, 0, 1},
    {1, 0, 4, 5},
    {2, 5, 1, 0},
    {0, 4, 1, 5},
    {4, 5, 0, 0},
    {1, 3, 4, 5},
    {0, 0, 4, 3},
    {2, 0, 4, 3},
    {4, 1, 5, 0},
    {0, 5, 4, 5},
}};

namespace {

// A draw picks a position in these lists, not a row number: position 3 of kStadiumRows is
// progression row 9, Em7, D7, Cmaj7, D7. Values must be valid rows of `progressions`.
constexpr std::size_t kSoulRows[] = {0, 1, 2, 5, 8};
constexpr std::size_t kOrchestraRows[] = {0, 1, 5, 8, 3};
constexpr std::size_t kStadiumRows[] = {4, 3, 8, 9};
constexpr std::size_t kColdRows[] = {6, 4, 9, 7};
constexpr std::size_t kMaximalRows[] = {3, 9, 7, 4};
constexpr std::size_t kIndustrialRows[] = {6, 9};
constexpr std::size_t kGospelRows[] = {1, 5, 8, 2};

// Steps ascend, and every pattern hits 0 and 16, the downbeats of both bars. In kSoul0 the 26 is
// step 10 of the odd bar.
constexpr float kSoul0[] = {0, 7, 10, 16, 26};
constexpr float kSoul1[] = {0, 3, 10, 16, 23, 26};
constexpr float kSoul2[] = {0, 10, 11, 16, 19, 26};
constexpr float kSoul3[] = {0, 6, 10, 16, 22, 27};
constexpr float kOrchestra0[] = {0, 8, 10, 16, 22, 26};
constexpr float kOrchestra1[] = {0, 3, 8, 16, 19, 26};
constexpr float kOrchestra2[] = {0, 10, 16, 18, 26};
constexpr float kStadium0[] = {0, 4, 8, 12, 16, 20, 24, 28};
constexpr float kStadium1[] = {0, 3, 6, 10, 16, 19, 22, 26};
constexpr float kStadium2[] = {0, 8, 11, 16, 24, 27};
constexpr float kCold0[] = {0, 3, 16, 19};
constexpr float kCold1[] = {0, 6, 16, 22, 25};
constexpr float kCold2[] = {0, 3, 6, 16, 22};
constexpr float kMaximal0[] = {0, 2, 10, 16, 18, 25, 26};
constexpr float kMaximal1[] = {0, 7, 8, 16, 23, 26};
constexpr float kMaximal2[] = {0, 10, 13, 16, 26, 29};
constexpr float kIndustrial0[] = {0, 3, 6, 16, 19, 22};
constexpr float kIndustrial1[] = {0, 6, 12, 16, 22};
constexpr float kIndustrial2[] = {0, 1, 10, 16, 17, 26};
constexpr float kGospel0[] = {0, 10, 16, 26};
constexpr float kGospel1[] = {0, 7, 10, 16, 23, 26};
constexpr float kGospel2[] = {0, 11, 16, 22, 26};

// A KickPattern is a view, and the beat's plan keeps a copy of that view, so the step arrays need
// static storage to outlive it.
constexpr KickPattern kSoulPatterns[] = {kSoul0, kSoul1, kSoul2, kSoul3};
constexpr KickPattern kOrchestraPatterns[] = {kOrchestra0, kOrchestra1, kOrchestra2};
constexpr KickPattern kStadiumPatterns[] = {kStadium0, kStadium1, kStadium2};
constexpr KickPattern kColdPatterns[] = {kCold0, kCold1, kCold2};
constexpr KickPattern kMaximalPatterns[] = {kMaximal0, kMaximal1, kMaximal2};
constexpr KickPattern kIndustrialPatterns[] = {kIndustrial0, kIndustrial1, kIndustrial2};
constexpr KickPattern kGospelPatterns[] = {kGospel0, kGospel1, kGospel2};

}  // namespace

std::span<const std::size_t> progression_choices(StyleKind kind) {
    switch (kind) {
        case StyleKind::soul:
            return kSoulRows;
        case StyleKind::orchestra:
            return kOrchestraRows;
        case StyleKind::stadium:
            return kStadiumRows;
        case StyleKind::cold:
            return kColdRows;
        case StyleKind::maximal:
            return kMaximalRows;
        case StyleKind::industrial:
            return kIndustrialRows;
        case StyleKind::gospel:
            break;
    }
    // Gospel leaves the switch to reach this return, so a kind outside the enum also gets a list
    // that is not empty, which plan_opening needs because it indexes the result.
    return kGospelRows;
}

std::span<const KickPattern> kick_patterns(StyleKind kind) {
    switch (kind) {
        case StyleKind::soul:
            return kSoulPatterns;
        case StyleKind::orchestra:
            return kOrchestraPatterns;
        case StyleKind::stadium:
            return kStadiumPatterns;
        case StyleKind::cold:
            return kColdPatterns;
        case StyleKind::maximal:
            return kMaximalPatterns;
        case StyleKind::industrial:
            return kIndustrialPatterns;
        case StyleKind::gospel:
            break;
    }
    // As with the progressions, the result is never empty, so plan_beat can index it with its
    // draw.
    return kGospelPatterns;
}

}  // namespace daxen
