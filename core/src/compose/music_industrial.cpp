// Industrial: a distorted synth riff on the bass note from the verse on, and anvil strikes.
#include "compose/music_writers.hpp"

namespace daxen {

void write_music_industrial(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    if (b.bar >= 4) {
        const float cutoff = b.hook ? 2600.0f : 1100.0f;
        const float n = b.bass_note + 12.0f;
        struct RiffNote {
            float step;
            float note;
        };
        const RiffNote riff[] = {
            {0.0f, n}, {3.0f, n}, {6.0f, n + 3.0f}, {10.0f, n}, {11.0f, n - 2.0f}};
        for (const RiffNote& r : riff) {
            synth_note(m, kMusic, grid_frame(m, b.bar, r.step), r.note, 0.55f * beat, 1.0f, cutoff,
                       3.0f, 0.5f, 0.03f);
        }
    }
    if (b.bar < 4 || b.bar % 4 == 3) {
        play_named(m, kMusic, "anvil", 0, b.bar_start, -7.0f, 0.8f, 0.5f, 0.2f, 0.5f, 9000.0f);
    }
}

}  // namespace daxen
