// How far a build has come, for a progress display: each part of the work adds its share of the
// whole as it finishes, on whichever of the build's threads ran it. It never changes the beat.
#pragma once

#include <algorithm>
#include <atomic>

namespace daxen {

class BuildProgress {
  public:
    // Any thread. Adds `share` (a fraction of the whole build) to what is done.
    void add(float share) noexcept { done_.fetch_add(share, std::memory_order_relaxed); }
    // Any thread: the fraction done, 0 to 1.
    float fraction() const noexcept {
        return std::clamp(done_.load(std::memory_order_relaxed), 0.0f, 1.0f);
    }
    void finish() noexcept { done_.store(1.0f, std::memory_order_relaxed); }
    void reset() noexcept { done_.store(0.0f, std::memory_order_relaxed); }

  private:
    std::atomic<float> done_{0.0f};
};

// Adds `share` when a build reports its progress at all.
inline void report_progress(BuildProgress* progress, float share) noexcept {
    if (progress != nullptr) progress->add(share);
}

// The shares of a build's phases: composing is quick, the voices take about as long as the
// reverb, the filters and the rest of the stem chain together; what is left over is the end.
inline constexpr float kComposeShare = 0.02f;
inline constexpr float kVoicesShare = 0.58f;
inline constexpr float kStemChainShare = 0.35f;

}  // namespace daxen
