// The four-lane tanh against the C library's tanhf, bit for bit.
#include "render/tanh_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace daxen {
namespace {

std::uint32_t bits(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

float from(std::uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The library function itself: through a volatile pointer the compiler cannot fold calls on
// constant inputs into its own correctly rounded values, which differ from the library's.
float (*volatile const library_tanh)(float) = ::tanhf;

// Equal bits, or both NaN.
bool same(float a, float b) {
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

// Inputs [first, last) through tanh_lanes; returns how many differ from the library. Mostly
// neighbouring inputs share a group, which takes the one-sided paths; with `mixed`, each input
// shares its group with values below and above 1, which forces the path for mixed groups.
std::uint64_t mismatches(std::uint64_t first, std::uint64_t last, std::uint64_t stride,
                         bool mixed = false) {
    std::uint64_t bad = 0;
    if (mixed) {
        for (std::uint64_t b = first; b < last; b += stride) {
            const float x = from(static_cast<std::uint32_t>(b));
            const Lanes r = tanh_lanes(Lanes{x, 0.5f, -3.0f, 0.0f});
            bad += same(r[0], library_tanh(x)) ? 0 : 1;
        }
        return bad;
    }
    for (std::uint64_t b = first; b < last; b += 4 * stride) {
        Lanes v;
        for (std::size_t q = 0; q < 4; ++q) {
            v[q] = from(static_cast<std::uint32_t>(std::min(b + q * stride, last - 1)));
        }
        const Lanes r = tanh_lanes(v);
        for (std::size_t q = 0; q < 4; ++q) bad += same(r[q], library_tanh(v[q])) ? 0 : 1;
    }
    return bad;
}

TEST(TanhLanes, EdgesOfEveryBranch) {
    // Both sides of every threshold of the library's branches, specials and magnitudes between.
    const std::vector<std::uint32_t> edges = {
        0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u,  // zero, subnormals
        0x23ffffffu, 0x24000000u,                            // 2^-55
        0x32ffffffu, 0x33000000u, 0x337fffffu,               // expm1's 2^-25 at |2x|
        0x3e317218u, 0x3e317219u,                            // ln2 / 2 at |2x|
        0x3f051592u, 0x3f051593u,                            // 1.5 ln2 at |2x|
        0x3f7fffffu, 0x3f800000u, 0x3f800001u,               // 1
        0x40a00000u, 0x40b8aa3bu, 0x41000000u,               // where k crosses 23
        0x41100000u, 0x41200000u, 0x41a00000u,               // 9, 10, 20: the result is 1
        0x41afffffu, 0x41b00000u, 0x42c80000u,               // 22
        0x7f7fffffu, 0x7f800000u, 0x7fc00000u, 0x7f800001u,  // largest, infinity, NaNs
    };
    for (const std::uint32_t e : edges) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float x = from(e | sign);
            const Lanes r = tanh_lanes(Lanes{x, -x, x, 0.25f});
            EXPECT_TRUE(same(r[0], library_tanh(x))) << std::hexfloat << x;
            EXPECT_TRUE(same(r[1], library_tanh(-x))) << std::hexfloat << -x;
            EXPECT_TRUE(same(r[2], library_tanh(x))) << std::hexfloat << x;
            EXPECT_TRUE(same(r[3], library_tanh(0.25f)));
        }
    }
}

TEST(TanhLanes, SampledInputs) {
    // Every 1021st bit pattern: a million inputs spread over all exponents and both signs.
    EXPECT_EQ(mismatches(0, std::uint64_t{1} << 32, 1021), 0u);
    // A dense run in [0.5, 2), where the reduction changes most often.
    EXPECT_EQ(mismatches(bits(0.5f), bits(2.0f), 1), 0u);
    EXPECT_EQ(mismatches(0, std::uint64_t{1} << 32, 4093, true), 0u);
    EXPECT_EQ(mismatches(bits(0.5f), bits(2.0f), 1, true), 0u);
}

// All 2^32 inputs, in groups of neighbours and in mixed groups, spread over the hardware
// threads. Run once with
// --gtest_also_run_disabled_tests --gtest_filter=TanhLanes.DISABLED_AllInputs
TEST(TanhLanes, DISABLED_AllInputs) {
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    const std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 24;
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> bad{0};
    std::vector<std::thread> pool;
    for (std::uint64_t t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::uint64_t b = next.fetch_add(kPiece); b < kAll; b = next.fetch_add(kPiece)) {
                bad += mismatches(b, b + kPiece, 1) + mismatches(b, b + kPiece, 1, true);
            }
        });
    }
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(bad.load(), 0u);
}

}  // namespace
}  // namespace daxen
