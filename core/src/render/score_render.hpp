// Turns a composed Score into the four finished stems.
#pragma once

#include <span>

#include "bank.hpp"
#include "pool/thread_pool.hpp"
#include "render/mixer.hpp"
#include "score/score.hpp"
#include "stop_check.hpp"

namespace daxen {

// Adds one event's voice into the Mixer's stems and send buffer, inside `window`, after asking
// the Mixer's stop check.
void render_event(Mixer& m, const ScoreEvent& event, FrameWindow window = {});

// Every event in score order: the order in which voices are summed into each sample.
void render_events(Mixer& m, std::span<const ScoreEvent> events);

// All voices of the score, the loop cut into windows rendered in parallel. The same bytes as
// render_events for any number of threads.
void render_voices(Mixer& m, std::span<const ScoreEvent> events, const Parallel& parallel);

// The voices, the reverb return and the stem chain: the stems `make` hands out. The same
// bytes for any number of threads. `stop` is asked between the phases and inside them, on
// every thread; a yes ends the render with BuildStopped on the calling thread. `progress`,
// when given, is told the share of the build each part of the render stands for as it ends.
// The buffers come from `store` when it holds some, and the send buffer goes back to it.
Stems render_score(const Bank& bank, const Score& score, const Parallel& parallel = {},
                   const StopCheck& stop = {}, BuildProgress* progress = nullptr,
                   BufferStore* store = nullptr);

}  // namespace daxen
