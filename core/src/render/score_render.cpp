// Rendering a Score: every voice in order, then the reverb return and the stem chain.
#include "render/score_render.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "render/effects.hpp"
#include "render/synth.hpp"

namespace daxen {

void render_event(Mixer& m, const ScoreEvent& event) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SampleVoice>) {
                play_sample(m, event.stem, event.at, v);
            } else if constexpr (std::is_same_v<V, SynthNoteVoice>) {
                render_synth_note(m, event.stem, event.at, v);
            } else {
                render_synth_808(m, event.at, v);
            }
        },
        event.voice);
}

void render_events(Mixer& m, std::span<const ScoreEvent> events) {
    for (const ScoreEvent& e : events) render_event(m, e);
}

Stems render_score(const Bank& bank, const Score& score) {
    Mixer m(bank, score.frames, score.sample_rate);
    render_events(m, score.events);
    add_reverb_return(m, score.style_id);
    process_stems(m, score.style_id, score.stereo_width, score.kick_frames);
    return std::move(m.stems);
}

}  // namespace daxen
