// Turns a composed Score into the four finished stems.
#pragma once

#include <span>

#include "bank.hpp"
#include "render/mixer.hpp"
#include "score/score.hpp"

namespace daxen {

// Adds one event's voice into the Mixer's stems and send buffer.
void render_event(Mixer& m, const ScoreEvent& event);

// Every event in score order: the order in which voices are summed into each sample.
void render_events(Mixer& m, std::span<const ScoreEvent> events);

// The voices, the reverb return and the stem chain: the stems `make` hands out.
Stems render_score(const Bank& bank, const Score& score);

}  // namespace daxen
