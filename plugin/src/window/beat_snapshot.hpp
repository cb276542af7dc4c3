// What an open window shows of a plug-in instance, read on the main thread from its
// parameters, the audio thread's view feed and the titles of the built beats.
#pragma once

#include <chrono>

#include "beat_params.hpp"
#include "beat_titles.hpp"
#include "gui/controller.hpp"
#include "view_feed.hpp"

namespace daxen::window {

// Main thread only; one per open window, since it remembers when a build started.
class BeatSnapshot {
  public:
    gui::Snapshot take(BeatParams& params, ViewFeed& feed, const BeatTitles& titles);

  private:
    std::chrono::steady_clock::time_point building_since_{};
    bool was_building_ = false;
};

}  // namespace daxen::window
