// Fixed view states the drawing and behaviour tests share.
#pragma once

#include "gui/view_state.hpp"

namespace daxen::gui::testing {

// A built beat mid-loop: title, a 24-bar arrangement, playhead, meters and faders.
inline ViewState playing_view() {
    ViewState v;
    v.sound = 3;
    v.beat_number = 42;
    v.beat.known = true;
    v.beat.sound = 3;
    v.beat.beat = 42;
    v.beat.tempo = 96;
    v.beat.key = "F# minor";
    v.beat.chords = "F#m7 \u00b7 Dmaj7 \u00b7 A \u00b7 E";
    v.beat.seconds = 60.0;
    const char* sections[] = {"Intro", "Verse", "Hook", "Verse", "Hook", "Outro"};
    for (int bar = 0; bar < kBarCount; ++bar) {
        BarView& b = v.beat.bars[std::size_t(bar)];
        b.section = sections[bar / 4];
        b.stems = {bar >= 4, bar >= 2, true, bar % 8 >= 4};
    }
    v.playhead = 9.5;
    v.meters = {0.9f, 0.3f, 0.05f, 1.0f};
    v.faders = {0.88223517f, 0.5f, 1.0f, 0.0f};
    v.fader_texts = {"0.0 dB", "-12.3 dB", "+6.0 dB", "-inf dB"};
    v.favourite = true;
    v.can_go_back = true;
    return v;
}

// A fresh window: nothing built yet, a build under way, the Sound menu open.
inline ViewState building_view() {
    ViewState v;
    v.building = true;
    v.progress = 0.4f;
    v.menu_open = true;
    v.faders = {0.88223517f, 0.88223517f, 0.88223517f, 0.88223517f};
    v.fader_texts = {"0.0 dB", "0.0 dB", "0.0 dB", "0.0 dB"};
    return v;
}

}  // namespace daxen::gui::testing
