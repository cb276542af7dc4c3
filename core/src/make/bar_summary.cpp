// The form of a built beat bar by bar, for showing it: each bar's section and which stems play.
#include "make/bar_summary.hpp"

#include <cmath>

namespace daxen {

namespace {

// The sections of the 24-bar form, as the arrangement lays them out: four bars of intro, eight
// of verse, eight of hook, and the closing bars.
const char* section_of(std::uint64_t bar) {
    if (bar < 4) return "Intro";
    if (bar < 12) return "Verse";
    if (bar < 20) return "Hook";
    return "Outro";
}

}  // namespace

std::vector<BarSummary> summarize_bars(const Score& score, std::uint64_t bars) {
    std::vector<BarSummary> out(bars);
    for (std::uint64_t b = 0; b < bars; ++b) out[b].section = section_of(b);
    if (bars == 0) return out;
    for (const ScoreEvent& event : score.events) {
        const double beat = event.facts.start_beats;
        if (!(beat >= 0) || event.stem >= kStemCount) continue;
        const auto bar = static_cast<std::uint64_t>(std::floor(beat / 4.0));
        if (bar < bars) out[bar].stems[event.stem] = true;
    }
    return out;
}

}  // namespace daxen
