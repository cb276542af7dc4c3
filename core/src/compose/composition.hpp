// Composing a whole beat: the build-wide plan and the Score of every voice it plays.
#pragma once

#include <cstdint>
#include <optional>

#include "bank.hpp"
#include "compose/plan.hpp"
#include "score/score.hpp"
#include "stop_check.hpp"

namespace daxen {

struct ComposedBeat {
    BeatPlan plan;
    Score score;
};

// Plans the beat and writes all 24 bars, asking `stop` before each bar. Same inputs, same
// score. `host_tempo` counts only when above 0.
ComposedBeat compose_beat(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                          std::optional<float> host_tempo, float sample_rate,
                          const StopCheck& stop = {});

}  // namespace daxen
