// One music writer per style; `write_music` picks the beat's.
#pragma once

#include "compose/parts.hpp"

namespace daxen {

// Gives the seven style writers one signature, so a caller can pick one by style; both plans come
// in as const, which leaves the score writer as the argument that receives a bar's events and
// random draws.
void write_music_soul(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);
void write_music_orchestra(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);
void write_music_stadium(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);
void write_music_cold(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);
void write_music_maximal(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);
void write_music_industrial(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);
void write_music_gospel(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer);

}  // namespace daxen
