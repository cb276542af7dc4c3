// Soul: rolled piano chords, violins in the intro and hook, a harp note over the hook.
#include "compose/music_writers.hpp"

namespace daxen {

// Plays the voicing as three piano chords per bar, the first one louder, and adds held violins
// outside the verse. Jitter is drawn note by note, three steps each, so swapping the loops would
// reassign the draws.
void write_music_soul(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    const bool strings = b.intro || b.hook;
    for (std::uint64_t j = 0; j < 3; ++j) {
        const float v = b.voicing[j];
        const float fj = static_cast<float>(j);
        for (const float step : {0.0f, 6.0f, 10.0f}) {
            const float g = m.rng.jitter();
            const float gain = step == 0.0f ? g * 0.5f : g * 0.3f;
            // Each higher index starts 90 frames later, about 2.8 ms at 32000 Hz, which rolls the
            // chord.
            play_note(m, kMusic, "piano", step_frame(m, b.bar, step, false) + 90 * j, v,
                      1.6f * beat, gain, 0.2f * fj - 0.25f, 0.12f, 4200.0f);
        }
        if (strings) {
            play_note(m, kMusic, "vln", b.bar_start, j == 2 ? v + 12.0f : v, 4.0f * beat, 0.28f,
                      0.35f - 0.3f * fj, 0.25f, 5000.0f);
        }
    }
    if (b.hook) {
        play_note(m, kMusic, "harp", b.bar_start, b.voicing[2] + 12.0f, 1.6f, 0.3f, 0.4f, 0.3f,
                  9000.0f);
    }
}

}  // namespace daxen
