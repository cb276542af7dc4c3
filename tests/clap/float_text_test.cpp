// The f32 texts of the saved state: shortest, exact on reading back, and JSON numbers.
#include "state/float_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace daxen::state {
namespace {

// The table covers both notations: 0.00001 stays positional while 1e-7 takes an exponent, and
// whole values keep a fraction, so 100 is written 100.0. A positive exponent carries its plus
// sign, as in 1e+16.
TEST(FloatText, WritesTheShortestFormWithAFractionOrAnExponent) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {1.9952624f, "1.9952624"},
        {0.88223517f, "0.88223517"},
        {100.0f, "100.0"},
        {0.00001f, "0.00001"},
        {1e-7f, "1e-7"},
        {1.5e-30f, "1.5e-30"},
        {1e16f, "1e+16"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {-2.5f, "-2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

// Every finite f32 reads back to exactly itself.
TEST(FloatText, ReadsBackExactlyForRandomBitPatterns) {
    // The fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    int checked = 0;
    // Infinities and NaNs are skipped without being counted, so a passing run has tested 200000
    // finite patterns.
    while (checked < 200000) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(value)) continue;
        const std::string text = float_text(value);
        // Bits are compared instead of floats because 0.0f == -0.0f, which would hide a lost sign.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)),
                  std::bit_cast<std::uint32_t>(value))
            << text;
        ASSERT_TRUE(text.find('.') != std::string::npos || text.find('e') != std::string::npos)
            << text;
        ++checked;
    }
}

}  // namespace
}  // namespace daxen::state
