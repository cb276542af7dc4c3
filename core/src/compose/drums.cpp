// The drum writer: every drum hit of a drum bar, with its gain variation drawn in hit order.
#include <array>

#include "compose/parts.hpp"

namespace daxen {

namespace {

// Turns one drum bar into score entries, with plan.kind choosing the sounds and patterns. Kick
// steps come from the plan through the same helper and grid that write_bass uses, which keeps the
// two aligned; the other parts sit on fixed steps. write_drums runs the parts in a set order, and
// they draw from the writer's one random generator. Adding, dropping or moving a draw therefore
// shifts the variation of whatever is written later, in this bar and the following ones.
void write_kicks(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const float beat = plan.beat_seconds;
    for_each_kick_step(plan, b, [&](float x) {
        const std::uint64_t at = grid_frame(m, b.bar, x);
        float g = m.rng.jitter();
        // Recorded once per kick before the style is looked at, so the list holds every kick
        // whichever sample plays it.
        m.score.kick_frames.push_back(at);
        switch (plan.kind) {
            case StyleKind::cold: {
                g = g * 0.5f;
                play_named(m, kDrums, "boom", 0, at, -2.0f, 0.5f, g, 0.0f, 0.0f, 900.0f);
                constexpr std::array<float, 3> kLift = {0.0f, 0.0f, 7.0f};
                // A kick on the bar's first step keeps the root and takes no draw. Later ones pick
                // from three slots, two holding the root and one the fifth above it.
                const float note = x < 1.0f ? b.bass_note : b.bass_note + kLift[m.rng.pick(3)];
                synth_808(m, at, note, 1.6f * beat, 0.8f, 1.3f);
                break;
            }
            case StyleKind::industrial:
                play_named(m, kDrums, "kick", plan.kick_variant, at, 0.0f, 1.0f, g, 0.0f, 0.0f,
                           20000.0f);
                synth_808(m, at, b.bass_note, 0.9f * beat, 0.7f, 5.0f);
                break;
            default:
                play_named(m, kDrums, "kick", plan.kick_variant, at, 0.0f, 1.0f, g, 0.0f, 0.0f,
                           20000.0f);
                break;
        }
    });
}

struct SnareVoice {
    float semitones;
    float send;
};

// Pitch shift and send level per style. Gospel breaks out to the final return, which also serves
// any value without a case.
SnareVoice snare_voice(StyleKind kind) {
    switch (kind) {
        case StyleKind::soul:
            return {1.0f, 0.12f};
        case StyleKind::orchestra:
            return {0.0f, 0.12f};
        case StyleKind::stadium:
            return {0.0f, 0.12f};
        case StyleKind::cold:
            return {-4.0f, 0.55f};
        case StyleKind::maximal:
            return {0.0f, 0.35f};
        case StyleKind::industrial:
            return {0.0f, 0.05f};
        case StyleKind::gospel:
            break;
    }
    return {0.0f, 0.3f};
}

void write_snares(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    // Snares sit 4 ms behind the beat.
    const std::uint64_t delay = to_count(0.004f * m.sample_rate);
    const SnareVoice voice = snare_voice(plan.kind);
    const bool gospel = plan.kind == StyleKind::gospel;
    for (const float step : {4.0f, 12.0f}) {
        const std::uint64_t at = step_frame(m, b.bar, step, false) + delay;
        // One draw per backbeat, taken before the branch, so the layers of a hit rise and fall
        // together and both branches use up the same number of draws.
        const float g = m.rng.jitter();
        if (gospel && !b.hook) {
            play_named(m, kDrums, "tamb", 0, at, -5.0f, 0.2f, 0.35f * g, -0.4f, 0.3f, 9000.0f);
            // The second tambourine comes 260 frames later, about 8 ms at 32000 Hz, and is panned
            // opposite the first. Together they stand in for the snare until the hook.
            play_named(m, kDrums, "tamb", 0, at + 260, -5.0f, 0.2f, 0.35f * g, 0.4f, 0.3f, 9000.0f);
        } else {
            play_named(m, kDrums, "snare", plan.snare_variant, at, voice.semitones, 0.45f,
                       0.85f * g, 0.0f, voice.send, 16000.0f);
        }
        if (gospel || plan.kind == StyleKind::stadium) {
            play_named(m, kDrums, "tamb", 0, at, -3.0f, 0.2f, 0.3f * g, 0.2f, 0.15f, 12000.0f);
        }
        if (plan.kind == StyleKind::industrial && b.bar % 2 == 1) {
            play_named(m, kDrums, "brake", 0, at, 0.0f, 0.4f, 0.5f, -0.2f, 0.1f, 12000.0f);
        }
    }
}

void write_ghost(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    const bool has_ghost = plan.kind == StyleKind::soul || plan.kind == StyleKind::orchestra ||
                           plan.kind == StyleKind::maximal || plan.kind == StyleKind::gospel;
    // ghost_draw belongs to the plan, not the bar, so a beat has the ghost note in all of its drum
    // bars or in none.
    if (!has_ghost || !(plan.ghost_draw < 0.6f)) return;
    play_named(m, kDrums, "snare", plan.snare_variant, grid_frame(m, b.bar, 7.0f), 1.0f, 0.2f,
               0.16f, 0.05f, 0.0f, 6000.0f);
}

// Plays in odd bars only. Of the four steps just 11 is odd, so grid_frame swings that hit and
// leaves the others straight.
void write_cold_timpani(const BarPlan& b, ScoreWriter& m) {
    if (b.bar % 2 == 0) return;
    struct Hit {
        float step;
        std::uint64_t variant;
        float pan;
    };
    constexpr Hit kFigure[] = {
        {8.0f, 0, -0.5f}, {10.0f, 1, 0.5f}, {11.0f, 2, -0.5f}, {14.0f, 3, 0.5f}};
    for (const Hit& hit : kFigure) {
        play_named(m, kDrums, "timp", hit.variant, grid_frame(m, b.bar, hit.step), 12.0f, 0.4f,
                   0.28f, hit.pan, 0.5f, 4000.0f);
    }
}

void write_industrial_hats(const BarPlan& b, ScoreWriter& m) {
    if (!b.hook) return;
    for (std::uint64_t i = 0; i < 8; ++i) {
        const float step = static_cast<float>(2 * i);
        play_named(m, kDrums, "hat", 0, step_frame(m, b.bar, step, false), -3.0f, 0.1f, 0.3f, 0.1f,
                   0.0f, 14000.0f);
    }
}

void write_eighth_hats(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    // A stride of 2 leaves i = 0, 2, 4, 6, which are steps 0, 4, 8 and 12: quarter notes, with
    // four jitter draws instead of eight. The hook always gets the full eighths.
    const std::uint64_t stride = plan.hat_draw >= 0.5f && !b.hook ? 2 : 1;
    for (std::uint64_t i = 0; i < 8; i += stride) {
        const std::uint64_t at = step_frame(m, b.bar, static_cast<float>(2 * i), false);
        const float g = m.rng.jitter();
        // Step 14 of odd bars. With a stride of 2, i never reaches 7, so such bars have no open
        // hat.
        const bool open = b.bar % 2 == 1 && i == 7;
        const float gain = i % 2 == 0 ? g * 0.34f : g * 0.22f;
        play_named(m, kDrums, open ? "ohat" : "hat", 0, at, 0.0f, 0.4f, gain, 0.15f, 0.02f,
                   15000.0f);
    }
    if (!b.hook) return;
    for (std::uint64_t i = 0; i < 8; ++i) {
        // Steps 1, 3, up to 15, between the hats. All are odd, so the fixed swing flag agrees with
        // is_swung.
        const std::uint64_t at = step_frame(m, b.bar, static_cast<float>(2 * i + 1), true);
        play_named(m, kDrums, "shk", 0, at, 0.0f, 0.2f, 0.12f, -0.35f, 0.05f, 12000.0f);
    }
}

void write_hats(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    switch (plan.kind) {
        case StyleKind::cold:
            write_cold_timpani(b, m);
            break;
        case StyleKind::industrial:
            write_industrial_hats(b, m);
            break;
        default:
            write_eighth_hats(plan, b, m);
            break;
    }
}

void write_fill(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    // Among the bars with drums, the fill flag is set in 7 and 15, the last bar of the verse's
    // first half and the fourth bar of the hook.
    if (!b.fill || plan.kind == StyleKind::cold) return;
    struct Hit {
        float step;
        float semitones;
        float gain;
    };
    // Three snares lead into the next bar, each a semitone lower and 0.12 louder than the last.
    // Steps 13 and 15 are swung, 14 is not.
    constexpr Hit kFill[] = {{13.0f, 0.0f, 0.3f}, {14.0f, -1.0f, 0.42f}, {15.0f, -2.0f, 0.54f}};
    for (const Hit& hit : kFill) {
        play_named(m, kDrums, "snare", plan.snare_variant, grid_frame(m, b.bar, hit.step),
                   hit.semitones, 0.2f, hit.gain, 0.0f, 0.1f, 14000.0f);
    }
}

void write_crash(const BarPlan& b, ScoreWriter& m) {
    // Clearing bit 3 maps both 4 and 12 to 4, so the crash marks the first bar of the verse and of
    // the hook. Bar 20 stays 20 and gets none.
    if ((b.bar & ~std::uint64_t{8}) != 4) return;
    play_named(m, kDrums, "crash", 0, b.bar_start, 0.0f, 2.2f, 0.4f, -0.2f, 0.2f, 14000.0f);
}

}  // namespace

void write_drums(const BeatPlan& plan, const BarPlan& b, ScoreWriter& m) {
    write_kicks(plan, b, m);
    write_snares(plan, b, m);
    write_ghost(plan, b, m);
    write_hats(plan, b, m);
    write_fill(plan, b, m);
    write_crash(b, m);
}

}  // namespace daxen
