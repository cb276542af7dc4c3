// Linear 20 ms ramp of a gain, set from host threads and stepped on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace daxen {

// Host threads only publish a new target (set_target). The audio thread picks it up at the
// start of a block, then steps a local copy per sample (Ramp) and stores it back once at the
// end of the block, so a sample costs no atomic operation. A new target starts its ramp from
// wherever the previous ramp had got to.
class GainSmoother {
  public:
    // The per-block working copy, owned by the audio thread between begin() and end().
    struct Ramp {
        float current;
        float target;
        float step;
        std::int32_t steps_left;

        // One step: counts down and lands exactly on the target after the last one.
        float next() {
            if (steps_left <= 0) return target;
            --steps_left;
            if (steps_left == 0) {
                current = target;
            } else {
                current += step;
            }
            return current;
        }
        bool idle() const { return steps_left <= 0; }
    };

    explicit GainSmoother(float value);

    // Any thread, never waits: the next block ramps towards `value`.
    void set_target(float value);
    // Jumps to `value` with no ramp. Only while the audio thread is not processing.
    void jump(float value);

    // Audio thread, start of a block: takes a pending target into account and returns the
    // working copy. `sample_rate` sets the ramp length (rate * 20 / 1000 samples).
    Ramp begin(float sample_rate);
    // Audio thread, end of a block: stores the working copy back.
    void end(const Ramp& ramp);

    float target() const { return target_.load(std::memory_order_relaxed); }
    std::int32_t steps_left() const { return steps_left_.load(std::memory_order_relaxed); }

    // Number of ramp steps at a sample rate: rate * 20 / 1000, rounded half away from zero.
    static std::int32_t ramp_steps(float sample_rate);

  private:
    // Published by host threads.
    std::atomic<float> pending_target_;
    std::atomic<std::uint32_t> pending_generation_{0};
    // Ramp state: stepped by the audio thread, written by jump() while it is not processing.
    std::atomic<float> current_;
    std::atomic<float> target_;
    std::atomic<float> step_{0.0f};
    std::atomic<std::int32_t> steps_left_{0};
    std::atomic<std::uint32_t> seen_generation_{0};
};

}  // namespace daxen
