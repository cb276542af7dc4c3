// Orchestra: a harp and string arpeggio, cello and violin chords, brass in the hook, timpani.
#include <array>

#include "compose/music_writers.hpp"

namespace daxen {

// Spreads the voicing over eight straight eighth notes and holds the same three notes as string
// chords beneath. The section flags decide which layers join, so the intro has harp and strings
// and the hook adds brass.
void write_music_orchestra(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    const auto& v = b.voicing;

    const std::array<float, 8> arpeggio = {v[0], v[1], v[2], v[1], v[0] + 12.0f, v[2], v[1], v[2]};
    for (std::uint64_t k = 0; k < arpeggio.size(); ++k) {
        const std::uint64_t at = step_frame(m, b.bar, static_cast<float>(2 * k), false);
        // Drawn before the bar test, so the intro uses as many draws as later bars. Notes 0 and 4,
        // on steps 0 and 8, are accented.
        const float g = m.rng.jitter() * (k % 4 == 0 ? 0.5f : 0.34f);
        if (b.bar >= 4) {
            play_note(m, kMusic, "vsp", at, arpeggio[k], 0.45f, g, 0.35f, 0.22f, 12000.0f);
        }
        play_note(m, kMusic, "harp", at, arpeggio[k], 0.9f, 0.6f * g, -0.4f, 0.25f, 9000.0f);
    }

    for (std::uint64_t j = 0; j < 3; ++j) {
        const float fj = static_cast<float>(j);
        play_note(m, kMusic, "cel", b.bar_start, v[j] - 12.0f, 4.0f * beat, 0.34f, 0.2f * fj - 0.3f,
                  0.2f, 5000.0f);
        // Violins rest in bars 4 to 11 and play in all others.
        if (!b.verse) {
            play_note(m, kMusic, "vln", b.bar_start, v[j] + 12.0f, 4.0f * beat, 0.26f,
                      0.4f - 0.2f * fj, 0.3f, 9000.0f);
        }
        if (b.hook) {
            for (const float step : {0.0f, 3.0f, 6.0f}) {
                const std::uint64_t at = grid_frame(m, b.bar, step);
                play_note(m, kMusic, "tpt", at, v[j], 0.5f * beat, 0.26f, 0.25f, 0.2f, 9000.0f);
                play_note(m, kMusic, "tbn", at, v[j] - 12.0f, 0.5f * beat, 0.3f, -0.25f, 0.2f,
                          6000.0f);
            }
        }
    }

    // True in bars 12 and 16 only.
    if (b.hook && b.bar % 4 == 0) {
        play_named(m, kDrums, "timp", b.bar, b.bar_start, 0.0f, 1.2f, 0.5f, 0.0f, 0.3f, 6000.0f);
    }
}

}  // namespace daxen
