// The titles of the beats built lately, for the windows: handed over by the build on the
// worker thread, read by a window on the main thread, never by the audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "beat_request.hpp"
#include "build_progress.hpp"

namespace daxen {

// What a finished build tells about itself, beside its stems.
struct BeatTitle {
    std::string key;     // e.g. "B minor"
    std::string chords;  // four chord names joined by " · "
    float tempo = 0;     // the tempo the loop was built at
    std::uint64_t frames = 0;
    struct Bar {
        std::string section;
        std::array<bool, 4> stems{};
    };
    std::vector<Bar> bars;  // the arrangement, bar by bar
};

class BeatTitles {
  public:
    void publish(const BeatRequest& request, BeatTitle title);
    std::optional<BeatTitle> find(const BeatRequest& request) const;

    // How far this instance's build under way has come: 0 while none runs; written by the
    // build's threads, read by a window.
    BuildProgress& progress() { return progress_; }
    const BuildProgress& progress() const { return progress_; }

  private:
    static constexpr std::size_t kKept = 8;
    mutable std::mutex mutex_;
    std::vector<std::pair<BeatRequest, BeatTitle>> titles_;  // newest last
    BuildProgress progress_;
};

}  // namespace daxen
