// The writers that place one bar's hits into the score, called in this order within a bar.
#pragma once

#include "compose/arrangement.hpp"
#include "compose/plan.hpp"
#include "compose/score_writer.hpp"

namespace daxen {

// Kick, snare, ghost, hats, fill and crash on the Drums stem (and the 808 of cold and
// industrial on the Bass stem). Drum bars only.
void write_drums(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);

// The bass line following the kick pattern. Drum bars of styles without a kick 808.
void write_bass(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);

// The style's chords and figures on the Music stem, every bar.
void write_music(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);

// Vocal chops and sung chords on the Voice stem, every bar. Takes no random draws.
void write_voice(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);

}  // namespace daxen
