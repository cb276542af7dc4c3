// One plug-in parameter: identity, range, value text and its shared plain and normalized values.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gain_smoother.hpp"

namespace daxen {

enum class ParamKind : std::uint8_t {
    choice,   // Sound: an index into kSoundStyles
    integer,  // Beat number
    gain,     // a stem level: linear factor, skewed normalized mapping, smoothed
};

inline constexpr float kMaxGain = 1.9952624f;  // +6 dB

// Plain values are floats for every kind (choice indices and beat numbers are exact in f32).
// The plain and normalized values are atomics: host threads set them, the render loop reads
// them without waiting. A modulation offset moves the value the render loop uses without
// changing the stored value (which state and hosts read back).
class Param {
  public:
    Param(std::string_view id, std::string_view name, ParamKind kind, float min, float max,
          float default_plain, std::string_view unit);
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    std::string_view id() const { return id_; }
    std::string_view name() const { return name_; }
    ParamKind kind() const { return kind_; }
    std::string_view unit() const { return unit_; }  // " dB" for gains, else empty
    float min() const { return min_; }
    float max() const { return max_; }
    bool stepped() const { return kind_ != ParamKind::gain; }
    float default_plain() const { return default_plain_; }
    float default_normalized() const { return to_normalized(default_plain_); }

    // Current unsmoothed values; any thread, never waits.
    float plain() const { return plain_.load(std::memory_order_relaxed); }
    float normalized() const { return normalized_.load(std::memory_order_relaxed); }
    // Plain value rounded to an integer (choice index, beat number).
    std::int32_t plain_int() const;

    // Modulation: a non-destructive offset, in steps for the stepped kinds and in normalized
    // units for gains (the units hosts exchange values in). Any thread; 0 ends it. A value
    // that is not finite is ignored.
    void set_modulation(double offset);
    float modulation() const { return modulation_.load(std::memory_order_relaxed); }
    // The value the render loop plays: the plain value moved by the modulation and clamped
    // into the range (stepped kinds rounded to a whole step). Exactly plain() while unmodulated.
    float modulated_plain() const;
    std::int32_t modulated_int() const;

    // Any thread. The value is clamped into the range (stepped kinds rounded first).
    void set_plain(float value);
    void set_normalized(float normalized);

    // Mappings between plain and normalized (0..1) values; both clamp.
    float to_normalized(float plain) const;
    float to_plain(float normalized) const;

    // Display text of a plain value; gains get " dB" appended when with_unit is set.
    std::string text(float plain, bool with_unit = true) const;
    // Parses typed entry into a plain value inside the range; nullopt when rejected.
    std::optional<float> parse(std::string_view text) const;

    // The smoother of a gain; nullptr for other kinds. The render loop feeds it
    // modulated_plain() once per block.
    GainSmoother* smoother() { return kind_ == ParamKind::gain ? &smoother_ : nullptr; }
    // Gains jump to their current modulated value with no ramp (activation, state load). Only
    // while the audio thread is not processing, or on it.
    void jump_smoother();

  private:
    float clamp_plain(float value) const;
    // Publishes a plain value (already clamped) and its normalized value.
    void store(float plain_value, float normalized_value);

    std::string id_;
    std::string name_;
    ParamKind kind_;
    float min_;
    float max_;
    float default_plain_;
    std::string unit_;
    std::atomic<float> plain_;
    std::atomic<float> normalized_;
    std::atomic<float> modulation_{0.0f};
    GainSmoother smoother_;
};

}  // namespace daxen
