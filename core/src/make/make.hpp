// The beat generator's single entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bank.hpp"
#include "build_progress.hpp"
#include "make/bar_summary.hpp"
#include "render/buffer_store.hpp"
#include "score/score.hpp"
#include "stop_check.hpp"

namespace daxen {

struct MakeOutput {
    std::string key_text;    // e.g. "A minor"
    std::string chord_text;  // four chord names joined by " · "
    Stems stems;             // Drums, Bass, Music, Voice; 2 * frames values each
    std::uint64_t bars = 24;
    std::uint64_t frames = 0;
    float tempo = 0.0f;                   // the clamped tempo the loop was built at
    std::vector<BarSummary> arrangement;  // one entry per bar: its section, the stems playing
};

// How a build runs; none of it changes the beat.
struct MakeSettings {
    unsigned threads = 1;  // threads of the engine's pool to use, the caller's included
    // Asked between the build's phases, bars and chunks, on every thread the build uses; a yes
    // ends the build early with BuildStopped, thrown on the calling thread.
    StopCheck stop{};
    // Where the build reports how far it has come (0 to 1, reaching 1 as it returns), or null.
    BuildProgress* progress = nullptr;
    // Where the build takes its large buffers from, when it holds some, and leaves those it is
    // done with; or null. A caller building beat after beat gives the stems of a beat it drops
    // back to it, so the next build reuses their storage.
    BufferStore* buffers = nullptr;
};

// Composes and renders one 24-bar loop. Same inputs, same bytes, whatever the settings.
// `host_tempo` is present only when the host reports a tempo above 0.
MakeOutput make(const Bank& bank, std::uint64_t sound_index, std::int32_t beat_number,
                std::optional<float> host_tempo, float sample_rate,
                const MakeSettings& settings = {});

}  // namespace daxen
