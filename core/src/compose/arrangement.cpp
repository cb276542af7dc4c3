// Sections, per-bar harmony and voice-leading, and the bar loop.
#include "compose/arrangement.hpp"

#include <algorithm>
#include <cmath>

#include "compose/parts.hpp"

namespace daxen {

// Builds each bar's plan from the one before it and hands it to the part writers. lead_voicing
// picks, for each previous note, the closest chord note in any of six octave shifts, and a tie
// keeps the candidate tried first. compose_bars passes each voicing on to the next bar, so bars
// must be planned in order from kOpeningVoicing. The writers share one random generator, so
// changing their order changes later draws.
Voicing lead_voicing(const Voicing& previous, const std::array<float, 4>& chord_notes) {
    constexpr float kOffsets[] = {-36.0f, -24.0f, -12.0f, 0.0f, 12.0f, 24.0f};
    std::array<float, 3> chosen{};
    for (std::size_t k = 0; k < previous.size(); ++k) {
        const float p = previous[k];
        float best = chord_notes[0] + kOffsets[0];
        for (const float c : chord_notes) {
            for (const float offset : kOffsets) {
                const float candidate = c + offset;
                if (std::fabs(candidate - p) < std::fabs(best - p)) best = candidate;
            }
        }
        chosen[k] = best;
    }
    std::sort(chosen.begin(), chosen.end());
    const auto distinct = std::unique(chosen.begin(), chosen.end()) - chosen.begin();

    // With three distinct notes std::unique has moved nothing and chosen is intact; with fewer,
    // every element is replaced below. From 64, 67, 71 and chord notes 65, 69, 72, 77 the picks
    // are 65, 65, 72, so the voicing becomes 65, 69, 72.
    Voicing v = chosen;
    if (distinct < 3) {
        for (std::size_t k = 0; k < v.size(); ++k) {
            v[k] = chord_notes[k] > 74.0f ? chord_notes[k] - 12.0f : chord_notes[k];
        }
    }
    if ((v[0] + v[1] + v[2]) / 3.0f > 73.0f) {
        for (float& note : v) note -= 12.0f;
    }
    if (v[0] < 55.0f) {
        for (float& note : v) note += 12.0f;
    }
    return v;
}

BarPlan plan_bar(const BeatPlan& plan, const ScoreWriter& writer, std::uint64_t bar,
                 const Voicing& previous) {
    BarPlan b{};
    b.bar = bar;
    b.intro = bar < 4;
    b.verse = bar >= 4 && bar < 12;
    b.hook = bar >= 12 && bar < 20;
    b.drums_on = bar >= 4 && bar < 22;
    b.fill = bar == 3 || bar % 8 == 7;

    // Slow harmony holds each chord for two bars: bar 5 reads entry 5 >> 1 = 2, where the normal
    // pace reads entry 1.
    const unsigned shift = plan.slow_harmony ? 1 : 0;
    b.chord = chords[plan.progression[(bar >> shift) % 4]];
    for (std::size_t k = 0; k < b.chord_notes.size(); ++k) {
        b.chord_notes[k] = static_cast<float>(b.chord.tones[k] + plan.transpose + 64);
    }
    std::int64_t bass = b.chord.root + 28 + plan.transpose;
    if (bass > 38) bass -= 12;
    b.bass_note = static_cast<float>(bass);

    b.voicing = lead_voicing(previous, b.chord_notes);
    b.bar_start = step_frame(writer, bar, 0.0f, false);
    return b;
}

void compose_bars(const BeatPlan& plan, ScoreWriter& writer, const StopCheck& stop) {
    // In these two styles write_kicks puts an 808 under every kick, which takes the place of
    // write_bass.
    const bool bass_from_808 = plan.kind == StyleKind::cold || plan.kind == StyleKind::industrial;
    Voicing previous = kOpeningVoicing;
    for (std::uint64_t bar = 0; bar < kBars; ++bar) {
        stop();
        const BarPlan b = plan_bar(plan, writer, bar, previous);
        if (b.drums_on) {
            write_drums(plan, b, writer);
            if (!bass_from_808) write_bass(plan, b, writer);
        }
        write_music(plan, b, writer);
        write_voice(plan, b, writer);
        previous = b.voicing;
    }
}

}  // namespace daxen
