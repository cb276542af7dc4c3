// One plug-in parameter: identity, range, value text and its shared plain and normalized values.
#include "param.hpp"

#include <cmath>

#include "param_text.hpp"

namespace daxen {
namespace {

// Exponent of the gain skew: places 0 dB at about 0.88 and -60 dB at about 0.25.
constexpr float kGainSkew = 0.18138540f;

// The negated test also catches NaN, which becomes 0.
float clamp01(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

}  // namespace

// The default enters plain_ and the smoother as given, without clamping, so it must lie within the
// range. The normalized value is filled in the body, once the kind and range it depends on are
// set.
Param::Param(std::string_view id, std::string_view name, ParamKind kind, float min, float max,
             float default_plain, std::string_view unit)
    : id_(id),
      name_(name),
      kind_(kind),
      min_(min),
      max_(max),
      default_plain_(default_plain),
      unit_(unit),
      plain_(default_plain),
      normalized_(0.0f),
      smoother_(default_plain) {
    normalized_.store(to_normalized(default_plain), std::memory_order_relaxed);
}

std::int32_t Param::plain_int() const {
    return static_cast<std::int32_t>(std::lround(plain()));
}

// Rounds before bounding, so a stepped value ends on a whole number inside whole bounds: with a
// range of 0 to 4, 4.4 gives 4 and -0.6 gives 0. NaN fails the negated test and gives the minimum.
float Param::clamp_plain(float value) const {
    if (stepped()) value = std::round(value);
    if (!(value >= min_)) return min_;
    return value > max_ ? max_ : value;
}

// Gain follows a power curve of its share of max_, so half of the maximum lands near 0.88 and zero
// stays 0. Stepped kinds are linear: 3 in a range of 0 to 4 gives 0.75. The maximum must be above
// the minimum, or the division breaks down.
float Param::to_normalized(float plain_value) const {
    const float v = clamp_plain(plain_value);
    switch (kind_) {
        case ParamKind::gain:
            return std::pow(v / max_, kGainSkew);
        case ParamKind::choice:
        case ParamKind::integer:
            break;
    }
    return (v - min_) / (max_ - min_);
}

// Inverse of to_normalized, except that stepped kinds snap to the nearest step: 0.6 over 0 to 4 is
// 2.4, so 2.
float Param::to_plain(float normalized_value) const {
    const float n = clamp01(normalized_value);
    switch (kind_) {
        case ParamKind::gain:
            return std::pow(n, 1.0f / kGainSkew) * max_;
        case ParamKind::choice:
        case ParamKind::integer:
            break;
    }
    return min_ + std::round(n * (max_ - min_));
}

void Param::set_plain(float value) {
    const float v = clamp_plain(value);
    store(v, to_normalized(v));
}

void Param::set_normalized(float normalized_value) {
    const float n = clamp01(normalized_value);
    const float v = clamp_plain(to_plain(n));
    // A stepped parameter stores the position of its step, so 0.6 over 0 to 4 is kept as 0.5. A
    // gain keeps the given position exactly, without a round trip through the power curve.
    store(v, stepped() ? to_normalized(v) : n);
}

// Two separate relaxed stores, so a reader on another thread cannot count on the two values
// matching. modulated_plain uses just one of them per call.
void Param::store(float plain_value, float normalized_value) {
    plain_.store(plain_value, std::memory_order_relaxed);
    normalized_.store(normalized_value, std::memory_order_relaxed);
}

void Param::set_modulation(double offset) {
    // A non-finite offset leaves the previous modulation in place.
    if (!std::isfinite(offset)) return;
    // Anything beyond the whole range moves the value to an end; the bound keeps f32 exact.
    const double span = stepped() ? static_cast<double>(max_ - min_) : 1.0;
    const double bounded = offset < -span ? -span : (offset > span ? span : offset);
    modulation_.store(static_cast<float>(bounded), std::memory_order_relaxed);
}

// The offset is in plain units for stepped kinds and in normalized units for gain, and the stored
// base value stays unchanged. With no offset the plain value is returned directly, free of
// power-curve rounding. A gain at 0.9 with offset 0.3 is held at 1, the maximum.
float Param::modulated_plain() const {
    const float offset = modulation();
    if (offset == 0.0f) return plain();
    if (stepped()) return clamp_plain(plain() + offset);
    return to_plain(normalized() + offset);
}

std::int32_t Param::modulated_int() const {
    return static_cast<std::int32_t>(std::lround(modulated_plain()));
}

std::string Param::text(float plain_value, bool with_unit) const {
    // Stepped values are whole after this, so the integer casts below lose nothing. The unit is
    // added to gain text alone.
    const float v = clamp_plain(plain_value);
    switch (kind_) {
        case ParamKind::choice:
            return sound_text(static_cast<std::int32_t>(v));
        case ParamKind::integer:
            return integer_text(static_cast<std::int32_t>(v));
        case ParamKind::gain:
            break;
    }
    std::string out = gain_text(v);
    if (with_unit) out += unit_;
    return out;
}

std::optional<float> Param::parse(std::string_view text) const {
    std::optional<float> value;
    switch (kind_) {
        case ParamKind::choice:
            if (const auto index = parse_sound(text)) value = static_cast<float>(*index);
            break;
        case ParamKind::integer:
            if (const auto number = parse_integer(text)) value = static_cast<float>(*number);
            break;
        case ParamKind::gain:
            value = parse_gain(text);
            break;
    }
    if (!value) return std::nullopt;
    // Text that cannot be read gives no value, but a readable number outside the range is pulled
    // to the nearest end.
    return clamp_plain(*value);
}

// Gain starts at its modulated value at once instead of gliding from an older one; stepped kinds
// are not smoothed here.
void Param::jump_smoother() {
    if (kind_ == ParamKind::gain) smoother_.jump(modulated_plain());
}

}  // namespace daxen
