// The real beat build: the engine's make against the shared bank, then the peak normalisation.
#pragma once

#include "beat_request.hpp"
#include "beat_titles.hpp"
#include "beat_worker.hpp"

namespace daxen {

// Runs on the worker thread; builds the shared bank on first use. Stops early (throwing
// BuildStopped) once build_should_stop() answers yes.
BeatContent engine_build(const BeatRequest& request);
// The same, also saying what the beat is (key, chords, tempo, length) for a window to show.
BeatContent engine_build_titled(const BeatRequest& request, BeatTitle& title);

}  // namespace daxen
