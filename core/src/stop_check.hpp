// Stopping a build early: the caller's question, asked between the phases, bars and chunks of
// a build, and the exception that ends the build when the answer is yes.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

namespace daxen {

struct BuildStopped : std::exception {
    const char* what() const noexcept override { return "build stopped"; }
};

// Frames a long pass (a filter, the reverb, a stem step) runs between two questions.
inline constexpr std::size_t kStopCheckFrames = std::size_t{1} << 14;

// Calling it asks the question; a yes throws BuildStopped. An empty check never stops.
// The points that call it lie no more than a few milliseconds of build time apart, so the
// question should be cheap (an atomic load or two). It may be asked from several threads of
// one build at once.
class StopCheck {
  public:
    StopCheck() = default;
    explicit StopCheck(std::function<bool()> should_stop) : should_stop_(std::move(should_stop)) {}

    void operator()() const {
        if (should_stop_ && should_stop_()) throw BuildStopped();
    }

  private:
    std::function<bool()> should_stop_;
};

}  // namespace daxen
