// The packer's encoder against the plug-in's decoder, on random and extreme signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "encode.hpp"
#include "pack.hpp"

namespace daxen {
namespace {

void expect_round_trip(const std::vector<std::int32_t>& samples, const std::string& what) {
    const std::vector<float> decoded = unpack(encode_packed(samples));
    ASSERT_EQ(decoded.size(), samples.size()) << what;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(decoded[i], static_cast<float>(samples[i]) * 3.0517578e-05f)
            << what << ", sample " << i << " of " << samples.size();
    }
}

// Samples whose zig-zag residuals are exactly `residuals`, by running the predictor.
std::vector<std::int32_t> with_residuals(const std::vector<std::uint32_t>& residuals) {
    std::vector<std::int32_t> samples;
    std::int64_t x1 = 0;
    std::int64_t x2 = 0;
    for (const std::uint32_t v : residuals) {
        const std::int64_t d = (v & 1u) ? -static_cast<std::int64_t>(v / 2) - 1 : v / 2;
        const std::int64_t x = d + 2 * x1 - x2;
        samples.push_back(static_cast<std::int32_t>(x));
        x2 = x1;
        x1 = x;
    }
    return samples;
}

TEST(EncodeRoundTrip, RandomSignals) {
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<std::int32_t> full(-32768, 32767);
    std::normal_distribution<double> quiet(0.0, 40.0);
    for (const std::size_t length : {0u, 1u, 2u, 255u, 256u, 257u, 511u, 4097u}) {
        std::vector<std::int32_t> white(length);
        std::vector<std::int32_t> soft(length);
        std::vector<std::int32_t> walk(length);
        std::int32_t position = 0;
        for (std::size_t i = 0; i < length; ++i) {
            white[i] = full(rng);
            soft[i] = static_cast<std::int32_t>(std::lround(quiet(rng)));
            position = std::clamp(position + static_cast<std::int32_t>(quiet(rng)), -32768, 32767);
            walk[i] = position;
        }
        expect_round_trip(white, "white noise, " + std::to_string(length));
        expect_round_trip(soft, "quiet noise, " + std::to_string(length));
        expect_round_trip(walk, "random walk, " + std::to_string(length));
    }
    // Random spans of silence, noise and full-scale jumps mixed in one stream.
    std::vector<std::int32_t> mixed;
    for (int span = 0; span < 200; ++span) {
        const int kind = static_cast<int>(rng() % 3);
        const std::size_t length = rng() % 700;
        for (std::size_t i = 0; i < length; ++i) {
            mixed.push_back(kind == 0 ? 0 : kind == 1 ? full(rng) : (rng() & 1 ? 32767 : -32768));
        }
    }
    expect_round_trip(mixed, "mixed spans");
}

TEST(EncodeRoundTrip, ExtremeSignals) {
    const std::size_t n = 1000;
    std::vector<std::int32_t> alternating(n);  // the largest residuals 16-bit input can have
    std::vector<std::int32_t> steps(n);        // full-scale square wave
    std::vector<std::int32_t> plus_minus_one(n);
    std::vector<std::int32_t> huge(n);  // residuals far past what an escape can carry
    for (std::size_t i = 0; i < n; ++i) {
        alternating[i] = i % 2 ? 32767 : -32768;
        steps[i] = (i / 100) % 2 ? 32767 : -32768;
        plus_minus_one[i] = i % 2 ? 32768 : -32768;  // decodes to exactly +-1.0
        huge[i] = i % 3 == 0   ? std::numeric_limits<std::int32_t>::min()
                  : i % 3 == 1 ? std::numeric_limits<std::int32_t>::max()
                               : 0;
    }
    expect_round_trip(alternating, "alternating full scale");
    expect_round_trip(steps, "full-scale steps");
    expect_round_trip(plus_minus_one, "+-32768");
    expect_round_trip(huge, "32-bit extremes");
    expect_round_trip(std::vector<std::int32_t>(n, 0), "silence");
    expect_round_trip(std::vector<std::int32_t>(n, -32768), "negative full-scale DC");
}

TEST(EncodeRoundTrip, CodesAroundTheEscapeThreshold) {
    // Mostly zero residuals keep k = 0, so 23 takes 23 ones and a zero, while 24 and up
    // must be escaped; the largest escapable and the first unescapable values follow.
    std::vector<std::uint32_t> residuals(700, 0);
    const std::uint32_t escapable[] = {22, 23, 24, 25, 47, 48, 0xFFFFF};
    for (std::size_t i = 0; i < std::size(escapable); ++i) residuals[30 * i + 7] = escapable[i];
    residuals[600] = 0x100000;  // these force a wide parameter on the third block only
    residuals[610] = 0x1FFFFF;
    expect_round_trip(with_residuals(residuals), "threshold values");
}

TEST(EncodeRoundTrip, LoneSpikeIsEscapedNotWidened) {
    // One full-scale click in silence costs three escapes, not a wide parameter for the
    // whole block: well under 100 bytes instead of about 550.
    std::vector<std::int32_t> click(256, 0);
    click[100] = 32767;
    const std::vector<std::uint8_t> packed = encode_packed(click);
    EXPECT_LT(packed.size(), 100u);
    expect_round_trip(click, "click");
}

TEST(BlockCost, CountsHeaderCodesAndEscapesExactly) {
    using V = std::vector<std::uint32_t>;
    const struct {
        V residuals;
        unsigned k;
        std::uint64_t bits;
    } cases[] = {
        {V{}, 0, 5},
        {V{0, 0, 0}, 0, 5 + 3},
        {V{23}, 0, 5 + 24},                // 23 ones and a zero
        {V{24}, 0, 5 + 44},                // escape: 24 ones and 20 bits
        {V{(23u << 4) | 15u}, 4, 5 + 28},  // q = 23 with a 4-bit remainder
        {V{24u << 4}, 4, 5 + 44},          //
        {V{0xFFFFF}, 0, 5 + 44},           // the largest escaped value
        {V{0x100000}, 0, 0},               // neither codable nor escapable with k = 0
        {V{0x100000}, 16, 5 + 17 + 16},    // but fine once k is wide enough
        {V{0xFFFFFFFF}, 31, 5 + 2 + 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(block_cost(c.residuals, c.k), c.bits)
            << c.residuals.size() << " residuals, k = " << c.k;
    }
}

}  // namespace
}  // namespace daxen
