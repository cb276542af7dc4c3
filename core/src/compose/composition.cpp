// Composing a whole beat: plan, then the bars, into one Score.
#include "compose/composition.hpp"

#include <utility>

#include "compose/arrangement.hpp"

namespace daxen {

ComposedBeat compose_beat(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                          std::optional<float> host_tempo, float sample_rate,
                          const StopCheck& stop) {
    PlannedBuild build = plan_beat(bank, sound_index, beat_number, host_tempo, sample_rate);
    compose_bars(build.plan, build.writer, stop);
    return ComposedBeat{build.plan, std::move(build.writer.score)};
}

}  // namespace daxen
