// Maximal: a quarter-note piano pulse, low strings, brass and violins in the hook, timpani.
#include "compose/music_writers.hpp"

namespace daxen {

// Layers a steady piano pulse on the third voicing note over chords held from the start of the
// bar, and the hook thickens them with brass, violins and a synth an octave or two around the same
// harmony. Only the pulse takes jitter here, four draws per bar.
void write_music_maximal(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    const auto& v = b.voicing;

    for (const float step : {0.0f, 4.0f, 8.0f, 12.0f}) {
        const std::uint64_t at = step_frame(m, b.bar, step, false);
        const float g = m.rng.jitter();
        play_note(m, kMusic, "piano", at, v[2] + 12.0f, 1.0f * beat, 0.5f * g, 0.0f, 0.35f,
                  8000.0f);
    }

    for (std::uint64_t j = 0; j < 3; ++j) {
        const float fj = static_cast<float>(j);
        play_note(m, kMusic, "cel", b.bar_start, v[j] - 12.0f, 4.0f * beat, 0.5f, 0.3f * fj - 0.5f,
                  0.2f, 3500.0f);
        if (b.hook) {
            play_note(m, kMusic, "tbn", b.bar_start, v[j] - 12.0f, 2.0f * beat, 0.42f, -0.4f, 0.25f,
                      6000.0f);
            play_note(m, kMusic, "tpt", b.bar_start, v[j], 2.0f * beat, 0.34f, 0.4f, 0.25f,
                      9000.0f);
            play_note(m, kMusic, "vln", b.bar_start, v[j] + 12.0f, 4.0f * beat, 0.36f,
                      0.5f - 0.3f * fj, 0.3f, 10000.0f);
        }
    }

    if (b.hook) {
        synth_note(m, kMusic, b.bar_start, b.bass_note + 24.0f, 4.0f * beat, 0.5f, 700.0f, 0.6f,
                   0.8f, 0.1f);
    }
    // Even bars from 4 to 22. Halving the bar steps the variant by one per hit: 2, 3, 4. Bar 22
    // has timpani although write_drums is no longer called there.
    if (b.bar % 2 == 0 && b.bar >= 4) {
        play_named(m, kDrums, "timp", b.bar / 2, b.bar_start, 0.0f, 1.0f, 0.5f, 0.1f, 0.3f,
                   5000.0f);
    }
}

}  // namespace daxen
