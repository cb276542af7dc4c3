// The window's behaviour without a window system: presses and drags become parameter edits,
// browsing history and favourites, and the view state follows the plug-in.
#include "gui/controller.hpp"

#include "host/param_mapping.hpp"

namespace daxen::gui {

namespace {

// Highest beat number browsing can reach; the previous and next buttons wrap between it and 1.
constexpr int kMaxBeat = 9999;
constexpr std::uint32_t kSoundId = host::numeric_param_id("sound");
constexpr std::uint32_t kBeatId = host::numeric_param_id("beat");
// Indexed by stem number, so the order must match that of the fader arrays in the view and the
// snapshot.
constexpr std::uint32_t kStemIds[kStemCount] = {
    host::numeric_param_id("drums"), host::numeric_param_id("bass"),
    host::numeric_param_id("music"), host::numeric_param_id("voice")};

}  // namespace

// Seeds the history with the beat the view starts on, so the first change has a beat to go back
// to. With a single entry both arrows stay off.
Controller::Controller(ParameterEditor& editor, Favourites& favourites)
    : editor_(editor), favourites_(favourites), random_(std::random_device{}()) {
    history_.visit({view_.sound, view_.beat_number});
    refresh_marks();
}

// Compares before it copies, since the copies below would hide any difference.
bool Controller::update(const Snapshot& s) {
    const bool beat_changed = s.sound != view_.sound || s.beat_number != view_.beat_number;
    bool changed = beat_changed || s.faders != view_.faders || s.fader_texts != view_.fader_texts ||
                   s.playhead != view_.playhead || s.meters != view_.meters ||
                   s.building != view_.building || s.progress != view_.progress ||
                   s.beat.known != view_.beat.known || s.beat.sound != view_.beat.sound ||
                   s.beat.beat != view_.beat.beat || s.beat.tempo != view_.beat.tempo;
    view_.sound = s.sound;
    view_.beat_number = s.beat_number;
    // While a fader is held the view keeps the dragged position; a snapshot taken before the edit
    // took effect would otherwise pull the fader back under the pointer.
    if (dragging_ < 0) view_.faders = s.faders;
    view_.fader_texts = s.fader_texts;
    view_.playhead = s.playhead;
    view_.meters = s.meters;
    view_.building = s.building;
    view_.progress = s.progress;
    view_.beat = s.beat;
    // Beats chosen in the window don't get here again, because set_beat has already written them
    // to view_ and the next snapshot matches.
    if (beat_changed) {
        // A change from the host (automation, a preset) is a beat tried too.
        history_.visit({view_.sound, view_.beat_number});
        refresh_marks();
    }
    return changed;
}

void Controller::refresh_marks() {
    view_.favourite = favourites_.contains(view_.sound, view_.beat_number);
    view_.can_go_back = history_.can_go_back();
    view_.can_go_forward = history_.can_go_forward();
}

// Sends a gesture for whichever of the two parameters differs, so stepping to another beat leaves
// the Sound parameter untouched. The comparisons need the old view_, which is why it is updated
// last.
void Controller::set_beat(int sound, int beat_number) {
    if (sound != view_.sound) {
        editor_.begin(kSoundId);
        editor_.change(kSoundId, double(sound));
        editor_.end(kSoundId);
    }
    if (beat_number != view_.beat_number) {
        editor_.begin(kBeatId);
        // Host values for this parameter count from 0: beat 1 goes out as 0 and beat 9999 as 9998.
        editor_.change(kBeatId, double(beat_number - 1));
        editor_.end(kBeatId);
    }
    view_.sound = sound;
    view_.beat_number = beat_number;
}

// Menu actions return early because they change neither beat nor favourites; the other actions
// fall through to refresh_marks() so the star and arrows match the new state.
void Controller::apply(const Action& a) {
    switch (a.kind) {
        case ActionKind::none:
            return;
        case ActionKind::toggle_menu:
            view_.menu_open = !view_.menu_open;
            return;
        case ActionKind::close_menu:
            view_.menu_open = false;
            return;
        case ActionKind::choose_sound:
            view_.menu_open = false;
            set_beat(a.sound, view_.beat_number);
            history_.visit({view_.sound, view_.beat_number});
            break;
        case ActionKind::previous_beat:
            set_beat(view_.sound, view_.beat_number > 1 ? view_.beat_number - 1 : kMaxBeat);
            history_.visit({view_.sound, view_.beat_number});
            break;
        case ActionKind::next_beat:
            set_beat(view_.sound, view_.beat_number < kMaxBeat ? view_.beat_number + 1 : 1);
            history_.visit({view_.sound, view_.beat_number});
            break;
        case ActionKind::random_beat: {
            // Draws from one number fewer than there are beats, then shifts past the current one,
            // which keeps the other beats equally likely. At beat 5, draws 1 to 4 stand and 5 to
            // 9998 become 6 to 9999.
            std::uniform_int_distribution<int> pick(1, kMaxBeat - 1);
            int beat = pick(random_);
            if (beat >= view_.beat_number) ++beat;  // never the beat already playing
            set_beat(view_.sound, beat);
            history_.visit({view_.sound, view_.beat_number});
            break;
        }
        case ActionKind::back: {
            // back() has already moved the position in the history, so no visit follows and the
            // entries ahead remain for forward. At the oldest entry it returns the current beat
            // and set_beat sends nothing.
            const auto [sound, beat] = history_.back();
            set_beat(sound, beat);
            break;
        }
        case ActionKind::forward: {
            const auto [sound, beat] = history_.forward();
            set_beat(sound, beat);
            break;
        }
        case ActionKind::favourite:
            favourites_.toggle(view_.sound, view_.beat_number);
            break;
        case ActionKind::fader:
            // Opens a gesture that stays open across drag() calls until release() ends it. The
            // fader jumps to the pressed point at once.
            dragging_ = a.stem;
            editor_.begin(kStemIds[a.stem]);
            view_.faders[std::size_t(a.stem)] = float(a.value);
            editor_.change(kStemIds[a.stem], a.value);
            break;
    }
    refresh_marks();
}

bool Controller::press(double x, double y, double scale) {
    const Action action = hit_test(view_, x, y, scale);
    if (action.kind == ActionKind::none) return false;
    apply(action);
    return true;
}

// Ignores the vertical position, so a held fader keeps following the pointer after it leaves the
// track; past either end the value stays at 0 or 1.
bool Controller::drag(double x, double, double scale) {
    if (dragging_ < 0) return false;
    const double value = fader_value_at(dragging_, x, scale);
    // Compared as float because the view stores floats; a pointer move that leaves the value the
    // same sends no edit to the host.
    if (float(value) == view_.faders[std::size_t(dragging_)]) return false;
    view_.faders[std::size_t(dragging_)] = float(value);
    editor_.change(kStemIds[dragging_], value);
    return true;
}

// Ends the gesture begun by the press. Clearing dragging_ lets the next update() take fader
// positions from the plug-in again.
bool Controller::release() {
    if (dragging_ < 0) return false;
    editor_.end(kStemIds[dragging_]);
    dragging_ = -1;
    return true;
}

}  // namespace daxen::gui
