// Decoder of the packed stream, fed hand-built bit streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pack.hpp"
#include "stream_builder.hpp"

namespace daxen {
namespace {

using test::StreamBuilder;

// The integer a decoded sample stands for; exact, since decoding scales by a power of two.
std::vector<std::int64_t> as_integers(const std::vector<float>& samples) {
    std::vector<std::int64_t> out;
    for (const float s : samples) out.push_back(static_cast<std::int64_t>(s * 32768.0f));
    return out;
}

TEST(Unpack, StringShorterThanHeaderThrows) {
    for (std::size_t size = 0; size < 4; ++size) {
        const std::vector<std::uint8_t> packed(size, 0);
        EXPECT_THROW(unpack(packed), std::runtime_error) << size << " bytes";
    }
}

TEST(Unpack, ZeroSamplesIgnoresAnyData) {
    EXPECT_TRUE(unpack(StreamBuilder(0).bytes()).empty());
    EXPECT_TRUE(unpack(StreamBuilder(0).raw_bytes(8, 0xFF).bytes()).empty());
}

TEST(Unpack, WorkedExampleWithRiceParameterTwo) {
    // Two escapes set the predictor to x = 90, 100; then "11010" codes q = 2, r = 2,
    // v = 10, d = 5, so x = 5 + 2 * 100 - 90 = 115.
    const auto packed = StreamBuilder(3)
                            .field(2, 5)
                            .repeat(true, 24)
                            .field(180, 20)  // d = 90
                            .repeat(true, 24)
                            .field(159, 20)  // d = 100 - 180 = -80
                            .bits("11010")
                            .bytes();
    const std::vector<float> out = unpack(packed);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 90.0f / 32768.0f);
    EXPECT_EQ(out[1], 100.0f / 32768.0f);
    EXPECT_EQ(out[2], 115.0f * 3.0517578e-05f);
}

TEST(Unpack, ZeroRiceParameterCodesUnaryOnly) {
    // v = 0, 1, 3 -> d = 0, -1, -2 -> x = 0, -1, -4.
    const auto packed = StreamBuilder(3).field(0, 5).bits("0 10 1110").bytes();
    EXPECT_EQ(as_integers(unpack(packed)), (std::vector<std::int64_t>{0, -1, -4}));
}

TEST(Unpack, TwentyFourOnesEscapeEvenWithWideParameter) {
    struct Case {
        const char* what;
        StreamBuilder stream;
        std::int32_t expected;
    };
    const Case cases[] = {
        // 24 ones: escape, the next 20 bits are v = 7 (d = -4), no remainder follows.
        {"escape, k = 31", StreamBuilder(1).field(31, 5).repeat(true, 24).field(7, 20), -4},
        // 23 ones and a zero: q = 23 and a 31-bit remainder. v = (23 << 31 | 6) in 32 bits
        // is 0x80000006, so d = 0x40000003.
        {"q = 23, k = 31", StreamBuilder(1).field(31, 5).repeat(true, 23).bits("0").field(6, 31),
         0x40000003},
        // The same with k = 0: an ordinary code, v = 23, d = -12.
        {"q = 23, k = 0", StreamBuilder(1).field(0, 5).repeat(true, 23).bits("0"), -12},
        // Escape of the largest 20-bit value: v = 2^20 - 1, d = -2^19.
        {"escape, k = 0", StreamBuilder(1).field(0, 5).repeat(true, 24).field(0xFFFFF, 20),
         -524288},
    };
    for (const Case& c : cases) {
        const std::vector<float> out = unpack(c.stream.bytes());
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0], static_cast<float>(c.expected) * 3.0517578e-05f) << c.what;
    }
}

TEST(Unpack, BlocksFollowMidByteAndFinalBlockIsShort) {
    // 300 samples: a full block of 256 zero codes with k = 0 (261 bits, so the second
    // block's parameter starts at bit 5 of a byte), then a block of 44 with k = 3.
    StreamBuilder stream(300);
    stream.field(0, 5).repeat(false, 256);
    ASSERT_NE(stream.bit_count() % 8, 0u);
    stream.field(3, 5).bits("0 101");  // v = 5, d = -3
    stream.repeat(false, 43 * 4);      // v = 0 for the rest: the predictor carries the slope
    stream.raw_bytes(16, 0xFF);        // trailing bytes past the last code are ignored

    const std::vector<std::int64_t> out = as_integers(unpack(stream.bytes()));
    ASSERT_EQ(out.size(), 300u);
    for (std::size_t n = 0; n < 256; ++n) ASSERT_EQ(out[n], 0) << n;
    for (std::size_t n = 256; n < 300; ++n) {
        ASSERT_EQ(out[n], -3 * static_cast<std::int64_t>(n - 255)) << n;
    }
}

TEST(Unpack, MissingBytesReadAsZeroBits) {
    // All-zero data and no data at all both mean k = 0 and q = 0 everywhere: N zeros.
    for (const auto& packed :
         {StreamBuilder(600).raw_bytes(100, 0).bytes(), StreamBuilder(600).bytes()}) {
        const std::vector<float> out = unpack(packed);
        ASSERT_EQ(out.size(), 600u);
        for (const float s : out) ASSERT_EQ(s, 0.0f);
    }
    // A stream cut off after its first code: the remaining residuals are zero, so the
    // predictor continues the slope it had.
    const auto cut = StreamBuilder(5).field(1, 5).bits("1 0 1").bytes();  // v = 3, d = -2
    EXPECT_EQ(as_integers(unpack(cut)), (std::vector<std::int64_t>{-2, -4, -6, -8, -10}));
}

TEST(Unpack, PredictorWrapsInThirtyTwoBits) {
    // d = 2^30 - 1 twice: x0 = 2^30 - 1, x1 = d + 2 * x0 = 3 * (2^30 - 1), which wraps to
    // -2^30 - 3 in 32 bits.
    const auto packed = StreamBuilder(2)
                            .field(31, 5)
                            .bits("0")
                            .field(0x7FFFFFFE, 31)
                            .bits("0")
                            .field(0x7FFFFFFE, 31);
    const std::vector<float> out = unpack(packed.bytes());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], static_cast<float>(1073741823) / 32768.0f);
    EXPECT_EQ(out[1], static_cast<float>(-1073741827) / 32768.0f);
}

}  // namespace
}  // namespace daxen
