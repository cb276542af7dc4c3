// The random source: seeds from the build key, and the edges of pick, coin and jitter.
#include <gtest/gtest.h>

#include <cstdint>

#include "compose/rng.hpp"

namespace daxen {
namespace {

struct SeedCase {
    std::uint64_t sound_index;
    std::uint32_t beat_number;
    std::uint32_t seed;
    double first_uniform;
};

TEST(Rng, SeedsAndFirstDrawAfterWarmUp) {
    const SeedCase cases[] = {
        {0, 1, 0x00000009u, 0.7112973928451538},
        {0, 2, 0xA2598ADBu, 0.8447939157485962},
        {3, 1, 0xDE68F1D7u, 0.04740786552429199},
        {6, 9999, 0x632D4C61u, 0.5699089169502258},
    };
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.seed);
        Rng from_seed{c.seed};
        for (int i = 0; i < 8; ++i) from_seed.next();
        Rng rng = Rng::seeded(c.sound_index, c.beat_number);
        EXPECT_EQ(rng.state, from_seed.state);
        EXPECT_EQ(static_cast<double>(rng.uniform()), c.first_uniform);
    }
    EXPECT_EQ(Rng::seeded(0, 1).next(), 0xB61796D7u);
}

TEST(Rng, SoundIndexTakesPartUnreducedInTheSeed) {
    // Index 7 selects the same style row as 0 but seeds differently.
    EXPECT_NE(Rng::seeded(7, 1).state, Rng::seeded(0, 1).state);
    // Only the low 32 bits count.
    EXPECT_EQ(Rng::seeded(std::uint64_t{1} << 32 | 3u, 1).state, Rng::seeded(3, 1).state);
}

TEST(Rng, PickOfZeroOrOneIsZeroAndStillDraws) {
    for (const std::uint64_t n : {0u, 1u}) {
        Rng rng = Rng::seeded(0, 1);
        Rng reference = rng;
        EXPECT_EQ(rng.pick(n), 0u);
        reference.next();
        EXPECT_EQ(rng.state, reference.state) << "n = " << n;
    }
}

TEST(Rng, PickAtTheLargestUniformValueStaysBelowN) {
    // Find a state whose next output has all top 24 bits set: uniform = 1 - 2^-24.
    Rng top{12345u};
    for (Rng probe = top; (probe.next() >> 8) != 0xFFFFFFu;) top = probe;
    for (const std::uint64_t n : {2u, 3u, 7u, 1000u, 1u << 24}) {
        Rng rng = top;
        EXPECT_EQ(rng.pick(n), n - 1) << n;
    }
}

TEST(Rng, CoinAndJitterStayInRange) {
    Rng rng = Rng::seeded(2, 77);
    int heads = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t c = rng.coin();
        ASSERT_LE(c, 1u);
        heads += static_cast<int>(c);
        const float j = rng.jitter();
        ASSERT_GE(j, 0.94f);
        ASSERT_LT(j, 1.06f);
    }
    EXPECT_NEAR(heads, 5000, 300);
}

}  // namespace
}  // namespace daxen
