// The form of a built beat bar by bar, for showing it: each bar's section and which stems play.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "score/score.hpp"

namespace daxen {

struct BarSummary {
    std::string section;                   // "Intro", "Verse", "Hook" or "Outro"
    std::array<bool, kStemCount> stems{};  // a voice of the stem starts in the bar
};

// One entry per bar of the loop, from the composed score alone.
std::vector<BarSummary> summarize_bars(const Score& score, std::uint64_t bars);

}  // namespace daxen
