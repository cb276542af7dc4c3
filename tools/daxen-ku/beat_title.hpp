// A beat's title, the line the renderer prints and the catalogue lists, with its parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compose/plan.hpp"
#include "make/make.hpp"

namespace daxen::cli {

struct BeatTitle {
    std::uint64_t sound_index = 0;
    std::int32_t beat = 1;
    float tempo = 0.0f;  // the clamped tempo the loop is built at
    std::string key;     // "A minor"
    std::string chords;  // four chord names joined by " · "
    std::uint64_t bars = 0;
    double seconds = 0.0;  // loop frames / sample rate
};

// The title of a planned beat: only the opening draws are needed, no audio.
BeatTitle title_of_plan(const BeatPlan& plan, std::uint64_t sound_index, std::int32_t beat,
                        std::int32_t rate);

// The title of a built beat, from what `make` returned.
BeatTitle title_of_make(const MakeOutput& out, std::uint64_t sound_index, std::int32_t beat,
                        std::int32_t rate);

// "Soul School, beat 1: 89 BPM, E minor, Em7 · Cmaj7 · Am7 · B7, 24 bars, 64.72 s".
std::string title_line(const BeatTitle& title);

// The chord names one by one.
std::vector<std::string> chord_names(const BeatTitle& title);

// A number with at most `decimals` decimals and no trailing zeros: 89, 97.3, 64.72.
std::string format_number(double value, int decimals);

}  // namespace daxen::cli
