// Cold: sustained piano and a dark pad, cellos in the hook, one high piano note per bar.
#include "compose/music_writers.hpp"

namespace daxen {

void write_music_cold(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    const auto& v = b.voicing;
    for (std::uint64_t j = 0; j < 3; ++j) {
        play_note(m, kMusic, "piano", b.bar_start, v[j], 4.0f * beat, 0.42f, 0.1f, 0.5f, 3000.0f);
        const float pad_gain = b.hook ? 0.2f : 0.11f;
        synth_note(m, kMusic, b.bar_start, v[j], 4.0f * beat, pad_gain, 600.0f, 0.3f, 1.0f, 0.4f);
        if (b.hook) {
            play_note(m, kMusic, "cel", b.bar_start, v[j] - 12.0f, 4.0f * beat, 0.4f,
                      0.4f * static_cast<float>(j) - 0.4f, 0.4f, 4000.0f);
        }
    }
    const float high = v[m.rng.pick(3)] + 12.0f;
    play_note(m, kMusic, "piano", step_frame(m, b.bar, 8.0f, false), high, 2.0f * beat, 0.34f, 0.3f,
              0.6f, 5000.0f);
}

}  // namespace daxen
