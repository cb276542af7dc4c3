// Key and chord names in the beat's key.
#include <gtest/gtest.h>

#include "make/titles.hpp"

namespace daxen {
namespace {

// Checks that a transpose in semitones moves the E minor home key and its chord roots around the
// twelve notes, wrapping both ways.
TEST(Titles, KeyText) {
    struct Case {
        std::int32_t transpose;
        const char* text;
    };
    // -3 wraps to 9 semitones above E, which is C#, and 12 comes back to E.
    const Case cases[] = {{0, "E minor"}, {5, "A minor"},   {-3, "C# minor"}, {8, "C minor"},
                          {7, "B minor"}, {-1, "Eb minor"}, {4, "Ab minor"},  {12, "E minor"}};
    for (const Case& c : cases) EXPECT_EQ(key_text(c.transpose), c.text) << c.transpose;
}

TEST(Titles, ChordNames) {
    struct Case {
        std::size_t chord;
        std::int32_t transpose;
        const char* name;
    };
    // Only the root moves; the chord's quality stays. Chord 5 is D7, and 8 semitones up it becomes
    // Bb7.
    const Case cases[] = {{0, 0, "Em7"}, {1, 0, "Gmaj7"}, {5, 0, "D7"},    {5, 8, "Bb7"},
                          {2, 5, "Dm7"}, {4, 5, "Fmaj7"}, {3, -3, "Abm7"}, {0, -3, "C#m7"}};
    for (const Case& c : cases) {
        EXPECT_EQ(chord_name(c.chord, c.transpose), c.name) << c.chord << " at " << c.transpose;
    }
}

TEST(Titles, ChordTextJoinsFourNamesWithMiddleDots) {
    EXPECT_EQ(chord_text({0, 1, 2, 5}, 5), "Am7 \u00B7 Cmaj7 \u00B7 Dm7 \u00B7 G7");
    // Spelling out the bytes C2 B7 pins the separator to UTF-8.
    EXPECT_EQ(chord_text({4, 3, 0, 1}, 0), "Cmaj7 \xC2\xB7 Bm7 \xC2\xB7 Em7 \xC2\xB7 Gmaj7");
}

}  // namespace
}  // namespace daxen
