// Chooses the music writer of the beat's style.
#include "compose/music_writers.hpp"

namespace daxen {

void write_music(const BeatPlan& plan, const BarPlan& bar, Mixer& mixer) {
    switch (plan.kind) {
        case StyleKind::soul:
            return write_music_soul(plan, bar, mixer);
        case StyleKind::orchestra:
            return write_music_orchestra(plan, bar, mixer);
        case StyleKind::stadium:
            return write_music_stadium(plan, bar, mixer);
        case StyleKind::cold:
            return write_music_cold(plan, bar, mixer);
        case StyleKind::maximal:
            return write_music_maximal(plan, bar, mixer);
        case StyleKind::industrial:
            return write_music_industrial(plan, bar, mixer);
        case StyleKind::gospel:
            return write_music_gospel(plan, bar, mixer);
    }
}

}  // namespace daxen
