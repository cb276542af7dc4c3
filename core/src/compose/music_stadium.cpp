// Stadium: synth chord stabs, a synth lead in the intro and hook, and high strings.
#include "compose/music_writers.hpp"

namespace daxen {

// Layers three parts over the bar's voicing: half-beat synth stabs, a four-note lead in intro and
// hook bars, and strings held for four beats. A hook bar raises the stab cutoff and the strings'
// gain. Stabs and lead take random phases from m, so changing their number or order shifts later
// random values.
void write_music_stadium(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    const auto& v = b.voicing;

    const float stab_cutoff = b.hook ? 1500.0f : 800.0f;
    for (const float step : {0.0f, 3.0f, 6.0f, 8.0f, 11.0f, 14.0f}) {
        const std::uint64_t at = grid_frame(m, b.bar, step);
        for (const float note : v) {
            synth_note(m, kMusic, at, note, 0.5f * beat, 0.34f, stab_cutoff, 2.4f, 0.9f, 0.18f);
        }
    }

    if (b.intro || b.hook) {
        struct LeadNote {
            float step;
            float note;
        };
        // With a voicing that starts 52, 55, 59 the lead plays 71, 71, 67, 64.
        const LeadNote lead[] = {{0.0f, v[2] + 12.0f},
                                 {6.0f, v[2] + 12.0f},
                                 {10.0f, v[1] + 12.0f},
                                 {12.0f, v[0] + 12.0f}};
        for (const LeadNote& n : lead) {
            synth_note(m, kMusic, step_frame(m, b.bar, n.step, false), n.note, 0.9f * beat, 0.42f,
                       2600.0f, 0.8f, 0.6f, 0.35f);
        }
    }

    const float strings_gain = b.hook ? 0.3f : 0.14f;
    for (const float note : v) {
        play_note(m, kMusic, "vln", b.bar_start, note + 12.0f, 4.0f * beat, strings_gain, 0.3f,
                  0.3f, 8000.0f);
    }
}

}  // namespace daxen
