// What an open window shows of a plug-in instance, read on the main thread from its
// parameters, the audio thread's view feed and the titles of the built beats.
#pragma once

#include "beat_params.hpp"
#include "beat_titles.hpp"
#include "gui/controller.hpp"
#include "view_feed.hpp"

namespace daxen::window {

// Main thread only; one per open window.
class BeatSnapshot {
  public:
    gui::Snapshot take(BeatParams& params, ViewFeed& feed, const BeatTitles& titles);
};

}  // namespace daxen::window
