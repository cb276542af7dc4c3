// `make` as a whole: its result record, determinism, and sanity over many beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

#include "compose/styles.hpp"
#include "fixture_bank.hpp"
#include "lib.hpp"

namespace daxen {
namespace {

bool same_bytes(const Stems& a, const Stems& b) {
    for (std::size_t s = 0; s < kStemCount; ++s) {
        if (a[s].size() != b[s].size()) return false;
        if (std::memcmp(a[s].data(), b[s].data(), a[s].size() * sizeof(float)) != 0) return false;
    }
    return true;
}

TEST(Make, ResultRecord) {
    const MakeOutput out = make(test::fixture_bank(), 0, 1, std::nullopt, 22050.0f);
    EXPECT_EQ(out.tempo, 89.0f);
    EXPECT_EQ(out.bars, 24u);
    EXPECT_EQ(out.frames, 1427056u);  // 22050 * 5760 / 89, rounded
    for (const auto& stem : out.stems) EXPECT_EQ(stem.size(), 2 * out.frames);
    EXPECT_NE(out.key_text.find(" minor"), std::string::npos);

    const MakeOutput hosted = make(test::fixture_bank(), 2, 5, 200.0f, 8000.0f);
    EXPECT_EQ(hosted.tempo, 180.0f);
    EXPECT_EQ(hosted.frames, 256000u);
}

TEST(Make, SaysWhichSectionEachBarIsAndWhichStemsPlayInIt) {
    const MakeOutput out = make(test::fixture_bank(), 0, 1, std::nullopt, 22050.0f);
    ASSERT_EQ(out.arrangement.size(), 24u);
    const char* sections[] = {"Intro", "Verse", "Hook", "Outro"};
    const std::size_t starts[] = {0, 4, 12, 20, 24};
    for (std::size_t s = 0; s < 4; ++s) {
        for (std::size_t bar = starts[s]; bar < starts[s + 1]; ++bar) {
            EXPECT_EQ(out.arrangement[bar].section, sections[s]) << bar;
        }
    }
    // No drums in the intro but its closing fill, drums from the verse on; music in every bar.
    for (std::size_t bar = 0; bar < 24; ++bar) {
        if (bar < 3) {
            EXPECT_FALSE(out.arrangement[bar].stems[0]) << bar;
        } else if (bar >= 4 && bar < 22) {
            EXPECT_TRUE(out.arrangement[bar].stems[0]) << bar;
        }
        EXPECT_TRUE(out.arrangement[bar].stems[2]) << bar;
    }
}

TEST(Make, ZeroSampleRateGivesAnEmptyLoop) {
    const MakeOutput out = make(test::fixture_bank(), 6, 42, 120.0f, 0.0f);
    EXPECT_EQ(out.frames, 0u);
    for (const auto& stem : out.stems) EXPECT_TRUE(stem.empty());
    EXPECT_EQ(out.chord_text.empty(), false);
}

TEST(Make, SameKeySameBytesAndTheRateIsPartOfTheKey) {
    const Bank& bank = test::fixture_bank();
    for (const std::uint64_t sound : {0u, 2u, 3u}) {
        SCOPED_TRACE(sound);
        const MakeOutput a = make(bank, sound, 123, 100.0f, 22050.0f);
        const MakeOutput b = make(bank, sound, 123, 100.0f, 22050.0f);
        EXPECT_TRUE(same_bytes(a.stems, b.stems));
        const MakeOutput c = make(bank, sound, 123, 100.0f, 24000.0f);
        EXPECT_FALSE(same_bytes(a.stems, c.stems));
    }
}

// Storage from an earlier beat, still holding that beat's values, changes nothing, on one
// thread or several; the build leaves its send buffer in the store.
TEST(Make, BuffersTakenFromAStoreGiveTheSameBytes) {
    const Bank& bank = test::fixture_bank();
    const MakeOutput plain = make(bank, 3, 7, 120.0f, 22050.0f);
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        BufferStore store;
        MakeSettings settings;
        settings.threads = threads;
        settings.buffers = &store;
        Stems old = make(bank, 5, 9, 90.0f, 22050.0f).stems;  // a longer loop's stems
        for (auto& stem : old) std::fill(stem.begin(), stem.end(), std::nanf(""));
        store.give(std::move(old));
        const MakeOutput reused = make(bank, 3, 7, 120.0f, 22050.0f, settings);
        EXPECT_TRUE(same_bytes(plain.stems, reused.stems));
        EXPECT_GT(store.bytes(), 0u);
    }
}

// The largest absolute value of the four stems summed value by value.
float summed_peak(const Stems& stems) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < stems[0].size(); ++i) {
        const float s = ((stems[0][i] + stems[1][i]) + stems[2][i]) + stems[3][i];
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

// Seven keys per style (49 in all), spread over beat numbers, host tempos and sample rates.
class MakeSweep : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MakeSweep, BeatsAreFiniteAudibleAndNormalisable) {
    const Bank& bank = test::fixture_bank();
    const std::uint64_t sound = GetParam();
    const float rates[] = {8000.0f, 11025.0f, 16000.0f};
    for (int k = 0; k < 7; ++k) {
        const int n = 7 * k + static_cast<int>(sound);
        const std::int32_t beat = 1 + n * 203;
        const std::optional<float> tempo =
            n % 3 == 0 ? std::nullopt : std::optional<float>(60.0f + static_cast<float>(n) * 2.5f);
        SCOPED_TRACE(testing::Message() << "beat " << beat);

        MakeOutput out = make(bank, sound, beat, tempo, rates[k % 3]);
        for (std::size_t s = 0; s < kStemCount; ++s) {
            float peak = 0.0f;
            for (const float v : out.stems[s]) {
                ASSERT_TRUE(std::isfinite(v)) << "stem " << s;
                peak = std::max(peak, std::fabs(v));
            }
            EXPECT_GT(peak, 1e-4f) << "stem " << s << " is silent";
        }
        normalize_peak(out.stems);
        // The sum of the scaled stems is not the scaled sum, so allow two units in the last place.
        EXPECT_NEAR(summed_peak(out.stems), 0.7f, 2 * std::numeric_limits<float>::epsilon() * 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(AllStyles, MakeSweep, ::testing::Range<std::uint64_t>(0, 7));

TEST(Make, BuildsOnTheEmbeddedBank) {
    const Bank& bank = shared_bank();
    ASSERT_FALSE(bank.entries.empty());
    MakeOutput out = make(bank, 0, 1, std::nullopt, 8000.0f);
    ASSERT_GT(out.frames, 0u);
    for (std::size_t s = 0; s < kStemCount; ++s) {
        float peak = 0.0f;
        for (const float v : out.stems[s]) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 1e-4f) << "stem " << s;
    }
}

// A build asks its stop check all the way through, never changes the beat for asking, and
// ends with BuildStopped at whichever question gets a yes.
// Progress seen from the stop checks, which every part of the build asks as it goes: it only
// rises on one thread, covers the work before the end (so the bar does not jump from little
// to full), ends at 1, and changes no byte.
TEST(Make, ReportsItsProgressAsTheWorkIsDone) {
    const Bank& bank = test::fixture_bank();
    const MakeOutput plain = make(bank, 3, 17, std::nullopt, 8000.0f);
    for (const unsigned threads : {1u, 4u}) {
        BuildProgress progress;
        float last = 0.0f;
        float highest = 0.0f;
        bool fell = false;
        std::size_t asked = 0;
        std::size_t below_half = 0;
        MakeSettings settings;
        settings.threads = threads;
        settings.progress = &progress;
        settings.stop = StopCheck([&] {
            const float now = progress.fraction();
            fell = fell || now < last;
            last = now;
            highest = std::max(highest, now);
            ++asked;
            below_half += now < 0.5f ? 1 : 0;
            return false;
        });
        // The 4-thread build asks from several threads at once: only its single-thread
        // figures are compared.
        std::mutex asking;
        if (threads > 1) {
            settings.stop = StopCheck([&, inner = settings.stop] {
                const std::lock_guard lock(asking);
                inner();
                return false;
            });
        }
        const MakeOutput out = make(bank, 3, 17, std::nullopt, 8000.0f, settings);
        if (threads == 1) {
            EXPECT_FALSE(fell);
        }
        EXPECT_GT(highest, 0.9f) << threads;
        EXPECT_GT(below_half, 0u) << threads;
        EXPECT_LT(below_half, asked) << threads;
        EXPECT_EQ(progress.fraction(), 1.0f) << threads;
        for (std::size_t s = 0; s < kStemCount; ++s) {
            ASSERT_EQ(plain.stems[s].size(), out.stems[s].size());
            EXPECT_EQ(std::memcmp(plain.stems[s].data(), out.stems[s].data(),
                                  plain.stems[s].size() * sizeof(float)),
                      0)
                << threads << " " << s;
        }
    }
}

TEST(Make, AStopCheckIsAskedThroughoutAndAYesEndsTheBuild) {
    const Bank& bank = test::fixture_bank();
    const MakeOutput plain = make(bank, 3, 17, std::nullopt, 8000.0f);
    std::size_t asked = 0;
    MakeSettings counting;
    counting.stop = StopCheck([&] {
        ++asked;
        return false;
    });
    const MakeOutput checked = make(bank, 3, 17, std::nullopt, 8000.0f, counting);
    EXPECT_GT(asked, 100u);
    for (std::size_t s = 0; s < kStemCount; ++s) {
        ASSERT_EQ(plain.stems[s].size(), checked.stems[s].size());
        EXPECT_EQ(std::memcmp(plain.stems[s].data(), checked.stems[s].data(),
                              plain.stems[s].size() * sizeof(float)),
                  0)
            << s;
    }
    for (const std::size_t yes_at : {std::size_t{1}, asked / 3, asked - 1, asked}) {
        std::size_t n = 0;
        MakeSettings stopping;
        stopping.stop = StopCheck([&] { return ++n == yes_at; });
        EXPECT_THROW(make(bank, 3, 17, std::nullopt, 8000.0f, stopping), BuildStopped) << yes_at;
        EXPECT_EQ(n, yes_at);
    }
    // What a stopped build leaves behind for the next (the voices' tables) changes no byte.
    const MakeOutput after = make(bank, 3, 17, std::nullopt, 8000.0f);
    for (std::size_t s = 0; s < kStemCount; ++s) {
        ASSERT_EQ(plain.stems[s].size(), after.stems[s].size());
        EXPECT_EQ(std::memcmp(plain.stems[s].data(), after.stems[s].data(),
                              plain.stems[s].size() * sizeof(float)),
                  0)
            << s;
    }
}

}  // namespace
}  // namespace daxen
