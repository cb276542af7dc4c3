// Chooses the music writer of the beat's style.
#include "compose/music_writers.hpp"

namespace daxen {

// Passes the bar to the one writer for plan.kind, which is fixed for the whole beat. compose_bars
// calls it in every bar, drums or not. There is no default case, so a style added without one
// would get no music.
void write_music(const BeatPlan& plan, const BarPlan& bar, ScoreWriter& writer) {
    switch (plan.kind) {
        case StyleKind::soul:
            return write_music_soul(plan, bar, writer);
        case StyleKind::orchestra:
            return write_music_orchestra(plan, bar, writer);
        case StyleKind::stadium:
            return write_music_stadium(plan, bar, writer);
        case StyleKind::cold:
            return write_music_cold(plan, bar, writer);
        case StyleKind::maximal:
            return write_music_maximal(plan, bar, writer);
        case StyleKind::industrial:
            return write_music_industrial(plan, bar, writer);
        case StyleKind::gospel:
            return write_music_gospel(plan, bar, writer);
    }
}

}  // namespace daxen
