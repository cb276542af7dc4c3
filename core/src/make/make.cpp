// `make`: plan the beat, compose its 24 bars, add the reverb, finish the stems, name it.
#include "make/make.hpp"

#include <utility>

#include "compose/arrangement.hpp"
#include "compose/plan.hpp"
#include "make/titles.hpp"
#include "render/effects.hpp"

namespace daxen {

MakeOutput make(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                std::optional<float> host_tempo, float sample_rate) {
    PlannedBuild build = plan_beat(bank, sound_index, beat_number, host_tempo, sample_rate);
    const BeatPlan& plan = build.plan;
    Mixer& mixer = build.mixer;

    compose_bars(plan, mixer);
    add_reverb_return(mixer, plan.style.id);
    process_stems(mixer, plan.style.id, plan.style.stereo_width);

    MakeOutput out;
    out.key_text = key_text(plan.transpose);
    out.chord_text = chord_text(plan.progression, plan.transpose);
    out.stems = std::move(mixer.stems);
    out.bars = kBars;
    out.frames = plan.frames;
    out.tempo = plan.tempo;
    return out;
}

}  // namespace daxen
