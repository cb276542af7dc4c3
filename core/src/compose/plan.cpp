// The build-wide draws, in the order that fixes every later random value of the beat.
#include "compose/plan.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numeric.hpp"

namespace daxen {

// Turns a sound index and a beat number into the choices that hold for a whole beat. plan_opening
// seeds the stream and draws tempo, key, progression and harmony pace; plan_beat hands that stream
// to a ScoreWriter and takes the remaining draws from the writer. Adding, dropping or moving a
// draw changes the values drawn after it.
float choose_tempo(const Style& style, std::optional<float> host_tempo, float u) {
    float tempo = host_tempo
                      ? *host_tempo
                      : std::round(style.tempo_min + (style.tempo_max - style.tempo_min) * u);
    tempo = std::max(tempo, 60.0f);
    return std::min(tempo, 180.0f);
}

std::uint64_t loop_frames(float tempo, float sample_rate) {
    // 5760 is 96 beats times 60 seconds: at 90 BPM the loop lasts 64 s, or 3072000 frames at 48000
    // Hz.
    return round_to_count(5760.0 / static_cast<double>(tempo) * static_cast<double>(sample_rate));
}

namespace {

// Needs chop_count of at least 1, because of the modulo. With 5 chops and start 4 the sequence
// opens 4, 0, 1, then continues to 2 or takes a fresh pick, which costs one more draw.
std::array<std::uint64_t, 4> draw_chop_sequence(Rng& rng, std::uint64_t chop_count) {
    const std::uint64_t start = rng.pick(chop_count);
    std::array<std::uint64_t, 4> sequence{};
    for (std::uint64_t i = 0; i < 3; ++i) sequence[i] = (start + i) % chop_count;
    sequence[3] = rng.uniform() >= 0.5f ? (start + 3) % chop_count : rng.pick(chop_count);
    return sequence;
}

}  // namespace

BeatPlan plan_opening(std::uint64_t sound_index, std::int32_t beat_number,
                      std::optional<float> host_tempo, float sample_rate, Rng& rng) {
    // Only a positive tempo counts as a host tempo; anything else (0, negative, NaN) means
    // the host has none and the style chooses.
    if (host_tempo && !(*host_tempo > 0.0f)) host_tempo.reset();

    rng = Rng::seeded(sound_index, static_cast<std::uint32_t>(beat_number));
    BeatPlan plan{};
    plan.style = style_for_sound(sound_index);
    plan.kind = style_kind(plan.style.id);

    // The draw is taken even when the host sets the tempo, so key and progression come out the
    // same either way.
    plan.tempo = choose_tempo(plan.style, host_tempo, rng.uniform());
    // The + 1 makes both ends reachable: 4 to 7 gives a span of 4 and picks 0 to 3.
    const auto key_span =
        static_cast<std::uint64_t>(plan.style.transpose_max - plan.style.transpose_min + 1);
    plan.transpose = plan.style.transpose_min + static_cast<std::int32_t>(rng.pick(key_span));
    plan.frames = loop_frames(plan.tempo, sample_rate);
    plan.beat_seconds = 60.0f / plan.tempo;

    const auto rows = progression_choices(plan.kind);
    plan.progression = progressions[rows[rng.pick(rows.size())]];

    const bool fixed_harmony = plan.kind == StyleKind::cold || plan.kind == StyleKind::industrial;
    plan.slow_harmony = fixed_harmony ? false : rng.uniform() < 0.25f;
    return plan;
}

PlannedBuild plan_beat(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                       std::optional<float> host_tempo, float sample_rate) {
    Rng rng;
    BeatPlan plan = plan_opening(sound_index, beat_number, host_tempo, sample_rate, rng);

    // From here on every draw comes from the writer's stream.
    ScoreWriter writer(bank, plan.frames, sample_rate, rng, plan.beat_seconds, plan.style.swing);
    writer.score.tempo = plan.tempo;
    writer.score.style_id = std::string(plan.style.id);
    writer.score.stereo_width = plan.style.stereo_width;
    // The writer holds its own copy of the stream; drawing from the local rng here would repeat
    // values.
    Rng& stream = writer.rng;

    plan.kick_variant = stream.coin();
    plan.snare_variant = stream.coin();
    const std::uint64_t chop_count = std::max<std::uint64_t>(entries_named(bank, "chop").size(), 1);
    const auto patterns = kick_patterns(plan.kind);
    plan.kick_pattern = patterns[stream.pick(patterns.size())];
    plan.ghost_draw = stream.uniform();
    plan.hat_draw = stream.uniform();
    plan.chop_sequence = draw_chop_sequence(stream, chop_count);
    plan.chop_gate_draw = stream.uniform();

    return PlannedBuild{plan, std::move(writer)};
}

}  // namespace daxen
