// Everything the window shows, as plain values: what the drawing and the hit testing read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace daxen::gui {

inline constexpr int kStemCount = 4;
inline constexpr int kBarCount = 24;
inline constexpr int kSoundCount = 7;

// One bar of the arrangement: the section it belongs to and which stems play in it.
struct BarView {
    std::string section;  // short section name, e.g. "Intro"; repeated bars share it
    std::array<bool, kStemCount> stems{};
};

// The beat being shown: the finished build's own title and arrangement.
struct BeatView {
    bool known = false;  // false until a beat has been built
    int sound = 0;       // 0..6
    int beat = 1;        // 1..9999
    float tempo = 0;     // beats per minute
    std::string key;     // e.g. "B minor"
    std::string chords;  // e.g. "Em7 · A7 · Dmaj7 · Bm7"
    double seconds = 0;  // loop length
    std::array<BarView, kBarCount> bars{};
};

struct ViewState {
    BeatView beat;
    int sound = 0;  // the parameter values, which may be ahead of the beat shown
    int beat_number = 1;
    double playhead = -1;                    // bar position 0..24, negative when not playing
    std::array<float, kStemCount> meters{};  // peak levels, linear
    std::array<float, kStemCount> faders{};  // host values 0..1 of the stem levels
    std::array<std::string, kStemCount> fader_texts{};
    bool building = false;
    float progress = 0;  // 0..1 of the build under way
    bool favourite = false;
    bool can_go_back = false;
    bool can_go_forward = false;
    bool menu_open = false;
};

}  // namespace daxen::gui
