// The 24-bar form: sections, per-bar harmony, voice-leading, and the loop that writes each bar.
#pragma once

#include <array>
#include <cstdint>

#include "compose/plan.hpp"
#include "compose/score_writer.hpp"
#include "compose/styles.hpp"
#include "stop_check.hpp"

namespace daxen {

inline constexpr std::uint64_t kBars = 24;

using Voicing = std::array<float, 3>;

// The voicing carried into bar 0.
inline constexpr Voicing kOpeningVoicing = {64.0f, 67.0f, 71.0f};

struct BarPlan {
    std::uint64_t bar;
    bool intro;
    bool drums_on;
    bool verse;
    bool hook;
    bool fill;
    Chord chord;
    std::array<float, 4> chord_notes;  // MIDI notes of the chord in the beat's key
    float bass_note;                   // 25 to 38
    Voicing voicing;
    std::uint64_t bar_start;  // frame of step 0
};

// The next voicing: each previous note moves to the nearest octave of a chord note; when two
// notes collide the chord's own first three notes are used instead; then the register is kept
// around the middle of the keyboard.
Voicing lead_voicing(const Voicing& previous, const std::array<float, 4>& chord_notes);

// Everything about one bar, given the voicing of the bar before.
BarPlan plan_bar(const BeatPlan& plan, const ScoreWriter& writer, std::uint64_t bar,
                 const Voicing& previous);

// A step is swung exactly when its whole-sixteenth position within the bar is odd.
inline bool is_swung(float step) {
    return to_count(step) % 2 == 1;
}

// Frame of a step, swung by the rule above.
inline std::uint64_t grid_frame(const ScoreWriter& m, std::uint64_t bar, float step) {
    return step_frame(m, bar, step, is_swung(step));
}

// Calls hit(x) for each step x within this bar of the beat's kick pattern, in pattern order.
template <typename Hit>
void for_each_kick_step(const BeatPlan& plan, const BarPlan& b, Hit&& hit) {
    const float offset = static_cast<float>(16 * (b.bar % 2));
    for (const float s : plan.kick_pattern) {
        if (s >= offset && s < offset + 16.0f) hit(s - offset);
    }
}

// Writes all 24 bars: drums and bass in drum bars, then music and voice in every bar. Asks
// `stop` before each bar.
void compose_bars(const BeatPlan& plan, ScoreWriter& writer, const StopCheck& stop = {});

}  // namespace daxen
