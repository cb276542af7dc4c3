// Linear 20 ms ramp of a gain towards the level its parameter asks for, stepped on the audio
// thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace daxen {

// The audio thread owns the ramp: at the start of a block it hands in the level the parameter
// asks for now (its value plus any modulation), which starts a new ramp when it differs from
// the current target; it then steps a local copy per sample (Ramp) and stores it back once at
// the end of the block, so a sample costs no atomic operation. A new target starts its ramp
// from wherever the previous ramp had got to. Host threads never write the ramp, except
// jump() while the audio thread is not processing.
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

    // Jumps to `value` with no ramp. Only while the audio thread is not processing, or on it.
    void jump(float value);

    // Audio thread, start of a block: a `wanted` level that differs from the target starts a
    // ramp towards it (rate * 20 / 1000 samples); returns the working copy.
    Ramp begin(float sample_rate, float wanted);
    // Audio thread, end of a block: stores the working copy back.
    void end(const Ramp& ramp);

    float target() const { return target_.load(std::memory_order_relaxed); }
    std::int32_t steps_left() const { return steps_left_.load(std::memory_order_relaxed); }

    // Number of ramp steps at a sample rate: rate * 20 / 1000, rounded half away from zero.
    static std::int32_t ramp_steps(float sample_rate);

  private:
    // Atomics so that host threads may read them for display and jump() may run between blocks.
    std::atomic<float> current_;
    std::atomic<float> target_;
    std::atomic<float> step_{0.0f};
    std::atomic<std::int32_t> steps_left_{0};
};

}  // namespace daxen
