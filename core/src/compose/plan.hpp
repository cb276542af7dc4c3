// The choices that hold for a whole beat, drawn once at the start of a build.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bank.hpp"
#include "compose/score_writer.hpp"
#include "compose/styles.hpp"

namespace daxen {

struct BeatPlan {
    Style style;
    StyleKind kind;  // the style's behaviour, resolved once from its id
    float tempo;     // BPM, 60 to 180
    std::int32_t transpose;
    std::uint64_t frames;
    float beat_seconds;  // 60 / tempo
    Progression progression;
    bool slow_harmony;  // each chord lasts two bars
    std::uint64_t kick_variant;
    std::uint64_t snare_variant;
    KickPattern kick_pattern;
    float ghost_draw;
    float hat_draw;
    std::array<std::uint64_t, 4> chop_sequence;
    float chop_gate_draw;
};

// The plan together with the score writer it was drawn into: the random stream moves into the
// writer halfway through the plan, so the two are created together.
struct PlannedBuild {
    BeatPlan plan;
    ScoreWriter writer;
};

// The tempo a build plays at: the host's when present, else the style's range at draw u
// rounded to a whole BPM; either way held to 60..180.
float choose_tempo(const Style& style, std::optional<float> host_tempo, float u);

// Loop length of 96 beats: sample_rate * (5760 / tempo) in double precision, rounded.
std::uint64_t loop_frames(float tempo, float sample_rate);

// Seeds `rng` and takes the opening draws: style, tempo, key, loop length, progression and its
// pace, everything a beat's title needs. The fields after `slow_harmony` stay zero. Allocates
// nothing, so the whole catalogue of titles can be computed without building a beat.
BeatPlan plan_opening(std::uint64_t sound_index, std::int32_t beat_number,
                      std::optional<float> host_tempo, float sample_rate, Rng& rng);

// Seeds the build's random stream and takes every build-wide draw in its fixed order.
PlannedBuild plan_beat(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                       std::optional<float> host_tempo, float sample_rate);

}  // namespace daxen
