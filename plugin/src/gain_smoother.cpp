// Linear 20 ms ramp of a gain towards the level its parameter asks for, stepped on the audio
// thread.
#include "gain_smoother.hpp"

#include <cmath>
#include <limits>

namespace daxen {

GainSmoother::GainSmoother(float value) : current_(value), target_(value) {}

void GainSmoother::jump(float value) {
    current_.store(value, std::memory_order_relaxed);
    target_.store(value, std::memory_order_relaxed);
    step_.store(0.0f, std::memory_order_relaxed);
    steps_left_.store(0, std::memory_order_relaxed);
}

std::int32_t GainSmoother::ramp_steps(float sample_rate) {
    const float steps = std::round(sample_rate * 20.0f / 1000.0f);
    if (!(steps > 0.0f)) return 0;
    if (steps >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(steps);
}

GainSmoother::Ramp GainSmoother::begin(float sample_rate, float wanted) {
    Ramp ramp{current_.load(std::memory_order_relaxed), target_.load(std::memory_order_relaxed),
              step_.load(std::memory_order_relaxed), steps_left_.load(std::memory_order_relaxed)};
    // Only a change starts a ramp: a host repeating the value must not stretch one.
    if (wanted != ramp.target) {
        ramp.target = wanted;
        ramp.steps_left = ramp_steps(sample_rate);
        if (ramp.steps_left == 0) {
            ramp.current = ramp.target;
            ramp.step = 0.0f;
        } else {
            ramp.step = (ramp.target - ramp.current) / static_cast<float>(ramp.steps_left);
        }
    }
    return ramp;
}

void GainSmoother::end(const Ramp& ramp) {
    current_.store(ramp.current, std::memory_order_relaxed);
    target_.store(ramp.target, std::memory_order_relaxed);
    step_.store(ramp.step, std::memory_order_relaxed);
    steps_left_.store(ramp.steps_left, std::memory_order_relaxed);
}

}  // namespace daxen
