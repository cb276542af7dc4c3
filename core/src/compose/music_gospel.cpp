// Gospel: organ chords and bass, doubled piano hits, violins in the hook, an 808 in drum bars.
#include "compose/music_writers.hpp"

namespace daxen {

void write_music_gospel(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    const float held = 0.98f * 4.0f * beat;  // just short of the bar, so chords re-strike cleanly
    const auto& v = b.voicing;

    if (b.drums_on) synth_808(m, b.bar_start, b.bass_note, 3.0f * beat, 0.45f, 1.2f);

    for (std::uint64_t j = 0; j < 3; ++j) {
        play_note(m, kMusic, "organ", b.bar_start, v[j], held, 0.42f,
                  0.2f * static_cast<float>(j) - 0.2f, 0.2f, 5000.0f);
        for (const float step : {0.0f, 10.0f}) {
            const float g = m.rng.jitter();
            play_note(m, kMusic, "piano", step_frame(m, b.bar, step, false) + 160 * j, v[j],
                      1.8f * beat, 0.4f * g, 0.2f, 0.25f, 7000.0f);
        }
        if (b.hook) {
            play_note(m, kMusic, "vln", b.bar_start, v[j] + 12.0f, 4.0f * beat, 0.24f, 0.5f, 0.3f,
                      9000.0f);
        }
    }
    play_note(m, kMusic, "organ", b.bar_start, b.bass_note + 24.0f, held, 0.35f, 0.0f, 0.1f,
              900.0f);
}

}  // namespace daxen
