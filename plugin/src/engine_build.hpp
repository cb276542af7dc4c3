// The real beat build: the engine's make against the shared bank, then the peak normalisation.
#pragma once

#include <memory>

#include "beat_request.hpp"
#include "beat_titles.hpp"
#include "beat_worker.hpp"

namespace daxen {

// Runs on the worker thread; builds the shared bank on first use. Stops early (throwing
// BuildStopped) once build_should_stop() answers yes.
BeatContent engine_build(const BeatRequest& request);
// The same, also saying what the beat is (key, chords, tempo, length) for a window to show,
// and how far the build has come, when `progress` is given.
BeatContent engine_build_titled(const BeatRequest& request, BeatTitle& title,
                                BuildProgress* progress = nullptr);
// The build a plug-in with a window runs: engine_build_titled, then each beat's title left
// in `titles`, where the window finds it, with the progress of the build under way.
BuildFunction titled_engine_build(std::shared_ptr<BeatTitles> titles);

}  // namespace daxen
