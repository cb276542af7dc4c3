// The real beat build: the engine's make against the shared bank, then the peak normalisation.
#include "engine_build.hpp"

#include <optional>

#include "make/make.hpp"
#include "render/effects.hpp"
#include "shared_bank.hpp"

namespace daxen {

BeatContent engine_build(const BeatRequest& request) {
    BeatTitle unused;
    return engine_build_titled(request, unused);
}

BeatContent engine_build_titled(const BeatRequest& request, BeatTitle& title) {
    const Bank& bank = shared_bank();
    // A tempo counts only when above 0: 0, negative and NaN let the style choose.
    const std::optional<float> tempo =
        request.tempo > 0.0f ? std::optional<float>(request.tempo) : std::nullopt;
    MakeOutput made =
        make(bank, request.sound_index, request.beat_number, tempo, request.sample_rate);
    normalize_peak(made.stems);
    title.key = made.key_text;
    title.chords = made.chord_text;
    title.tempo = made.tempo;
    title.frames = made.frames;
    return BeatContent{std::move(made.stems), made.frames};
}

}  // namespace daxen
