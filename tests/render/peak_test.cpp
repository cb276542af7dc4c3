// Peak normalisation: the sum of the four stems peaks at 0.7, silence stays silent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/effects.hpp"

namespace daxen {
namespace {

Stems stems_of(std::size_t size, float value) {
    Stems s;
    for (auto& stem : s) stem.assign(size, value);
    return s;
}

TEST(NormalizePeak, SummedStemsPeakAtSevenTenths) {
    Stems s = stems_of(8, 0.0f);
    s[0] = {0.1f, -0.2f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    s[1] = {0.1f, -0.9f, -0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    s[2] = {0.0f, -0.1f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    s[3] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    const Stems before = s;
    normalize_peak(s);
    // The loudest summed value is index 1 (-1.2); the NaN sum at index 7 is not a peak.
    const float scale = 0.7f / 1.2f;
    float peak = 0.0f;
    for (std::size_t i = 0; i < 7; ++i) {
        const float sum = s[0][i] + s[1][i] + s[2][i] + s[3][i];
        peak = std::max(peak, std::fabs(sum));
        for (std::size_t k = 0; k < kStemCount; ++k) EXPECT_FLOAT_EQ(s[k][i], before[k][i] * scale);
    }
    EXPECT_NEAR(peak, 0.7f, 2e-7f);
}

TEST(NormalizePeak, SilenceStaysSilent) {
    Stems s = stems_of(100, 0.0f);
    s[2][7] = -0.0f;
    normalize_peak(s);
    for (const auto& stem : s) {
        for (const float v : stem) EXPECT_EQ(v, 0.0f);
    }
    // A level below the floor is scaled by 0.7 / 0.000001.
    Stems quiet = stems_of(4, 0.0f);
    quiet[0][0] = 1e-7f;
    normalize_peak(quiet);
    EXPECT_FLOAT_EQ(quiet[0][0], 0.07f);
}

TEST(NormalizePeak, StemsOfDifferentLengthsAreRejected) {
    Stems s = stems_of(4, 0.1f);
    s[3].resize(2);
    EXPECT_THROW(normalize_peak(s), std::invalid_argument);
}

}  // namespace
}  // namespace daxen
