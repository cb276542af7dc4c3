// Beat stability: digests of the four stems of fixed beats on the embedded bank.
//
// Users' songs store only the sound and the beat number, so these digests must never change
// as a side effect. A deliberate change regenerates the table:
//   DAXEN_PRINT_DIGESTS=1 engine_tests --gtest_filter='Beats/*' | grep '^ *[{"]' > table
// then replace tests/engine/beat_digests.inc with the table;
// commit it and say why in the commit message.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "lib.hpp"
#include "sha256.hpp"
#include "simd/stem_kernels.hpp"

namespace daxen {
namespace {

struct Row {
    std::uint64_t sound;
    std::int32_t beat;
    float tempo;  // host tempo in BPM, 0 for none
    float rate;
    std::array<const char*, 4> digests;  // Drums, Bass, Music, Voice
};

// clang-format off
const Row kRows[] = {
#include "beat_digests.inc"
};
// clang-format on

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << "sound " << row.sound << ", beat " << row.beat << ", tempo " << row.tempo << ", rate "
        << row.rate;
}

// A float as a C++ literal that reads back to the same value, e.g. "97.3f" or "0.0f".
std::string float_literal(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    if (std::strtof(buf, nullptr) != value) {
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    }
    std::string text = buf;
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text + "f";
}

// Each row is built with its own thread count, 1 to 8 in turn down the table, so that every
// count is held to the same digests.
unsigned threads_for(const Row& row) {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& r = kRows[i];
        if (r.sound == row.sound && r.beat == row.beat && r.tempo == row.tempo &&
            r.rate == row.rate) {
            return static_cast<unsigned>(1 + i % 8);
        }
    }
    return 1;
}

struct StemCheck {
    std::array<std::string, 4> digests;
    std::array<std::size_t, 4> subnormals;  // subnormal samples per stem: none are allowed
};

StemCheck check_stems(const Row& row) {
    const std::optional<float> tempo = row.tempo > 0.0f ? std::optional(row.tempo) : std::nullopt;
    const MakeOutput out =
        make(shared_bank(), row.sound, row.beat, tempo, row.rate, MakeSettings{threads_for(row)});
    StemCheck check{};
    for (std::size_t s = 0; s < kStemCount; ++s) {
        check.digests[s] = test::sha256_hex(out.stems[s]);
        check.subnormals[s] = static_cast<std::size_t>(
            std::count_if(out.stems[s].begin(), out.stems[s].end(),
                          [](float x) { return std::fpclassify(x) == FP_SUBNORMAL; }));
    }
    return check;
}

TEST(Sha256, KnownAnswers) {
    const auto digest = [](std::string_view text) {
        return test::sha256_hex(std::as_bytes(std::span(text.data(), text.size())));
    };
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block, so padding takes a second one.
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

class BeatStability : public ::testing::TestWithParam<Row> {};

TEST_P(BeatStability, StemDigestsMatchTheTable) {
    const Row& row = GetParam();
    const StemCheck check = check_stems(row);
    const auto& digests = check.digests;
    for (std::size_t s = 0; s < kStemCount; ++s)
        EXPECT_EQ(check.subnormals[s], 0u) << "subnormal samples in stem " << s;
    if (std::getenv("DAXEN_PRINT_DIGESTS") != nullptr) {
        std::printf("{%llu, %d, %s, %s,\n {\"%s\",\n  \"%s\",\n  \"%s\",\n  \"%s\"}},\n",
                    static_cast<unsigned long long>(row.sound), row.beat,
                    float_literal(row.tempo).c_str(), float_literal(row.rate).c_str(),
                    digests[0].c_str(), digests[1].c_str(), digests[2].c_str(), digests[3].c_str());
        return;
    }
    for (std::size_t s = 0; s < kStemCount; ++s)
        EXPECT_EQ(digests[s], row.digests[s]) << "stem " << s;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    const Row& r = info.param;
    return "sound" + std::to_string(r.sound) + "_beat" + std::to_string(r.beat) +
           (r.tempo > 0.0f ? "_host" : "_own") + "_" + std::to_string(static_cast<int>(r.rate));
}

INSTANTIATE_TEST_SUITE_P(Beats, BeatStability, ::testing::ValuesIn(kRows), row_name);

// The table above runs on the widest vector target the processor has; a row on every other
// target, on two threads.
TEST(BeatStabilityTargets, EveryDispatchTargetGivesTheTable) {
    const auto targets = runnable_targets();
    for (std::size_t t = 0; t + 1 < targets.size(); ++t) {
        SCOPED_TRACE(target_name(targets[t]));
        ASSERT_TRUE(use_simd_target(targets[t]));
        for (const std::size_t index : {5 + 29 * t}) {
            const Row& row = kRows[index % std::size(kRows)];
            const std::optional<float> tempo =
                row.tempo > 0.0f ? std::optional(row.tempo) : std::nullopt;
            const MakeOutput out =
                make(shared_bank(), row.sound, row.beat, tempo, row.rate, MakeSettings{2});
            for (std::size_t s = 0; s < kStemCount; ++s) {
                EXPECT_EQ(test::sha256_hex(out.stems[s]), row.digests[s])
                    << "row " << index << ", stem " << s;
            }
        }
    }
    use_simd_target(targets.back());
}

}  // namespace
}  // namespace daxen
