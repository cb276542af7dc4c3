// `make`: compose the beat into a score, render the score into stems, name the beat.
#include "make/make.hpp"

#include <algorithm>
#include <utility>

#include "compose/arrangement.hpp"
#include "compose/composition.hpp"
#include "make/titles.hpp"
#include "render/score_render.hpp"

namespace daxen {

// Carries one composed beat through the phases: its score feeds the renderer and then the bar
// summary, while its plan supplies key, chords, tempo and length. A stop leaves by exception, so
// no partly filled result is returned.
MakeOutput make(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                std::optional<float> host_tempo, float sample_rate, const MakeSettings& settings) {
    settings.stop();
    ComposedBeat beat =
        compose_beat(bank, sound_index, beat_number, host_tempo, sample_rate, settings.stop);
    const BeatPlan& plan = beat.plan;
    settings.stop();
    report_progress(settings.progress, kComposeShare);

    MakeOutput out;
    // A thread count of 0 is raised to 1, which stands for the calling thread.
    out.stems = render_score(bank, beat.score, Parallel{std::max(settings.threads, 1u)},
                             settings.stop, settings.progress, settings.buffers);
    settings.stop();
    out.key_text = key_text(plan.transpose);
    out.chord_text = chord_text(plan.progression, plan.transpose);
    out.bars = kBars;
    out.frames = plan.frames;
    out.tempo = plan.tempo;
    out.arrangement = summarize_bars(beat.score, kBars);
    // Comes last, so a build stopped at a check above never reaches it.
    if (settings.progress != nullptr) settings.progress->finish();
    return out;
}

}  // namespace daxen
