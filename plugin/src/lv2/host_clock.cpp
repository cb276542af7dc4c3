// The host's transport as LV2 hosts send it: time:Position objects on changes only, so the
// plug-in keeps the last one and moves it on by itself between them.
#include "lv2/host_clock.hpp"

#include <lv2/atom/util.h>

#include <cmath>

namespace daxen::lv2 {
namespace {

// Reads any of the four atom number types as a double. A missing atom, another type, a body too
// short or a value that is not finite gives nullopt, which update treats as a field that was not
// sent.
std::optional<double> number_of(const LV2_Atom* atom, const Urids& u) {
    if (atom == nullptr) return std::nullopt;
    const void* body = LV2_ATOM_BODY_CONST(atom);
    double value = 0.0;
    if (atom->type == u.atom_float && atom->size >= sizeof(float)) {
        value = *static_cast<const float*>(body);
    } else if (atom->type == u.atom_double && atom->size >= sizeof(double)) {
        value = *static_cast<const double*>(body);
    } else if (atom->type == u.atom_int && atom->size >= sizeof(std::int32_t)) {
        value = *static_cast<const std::int32_t*>(body);
    } else if (atom->type == u.atom_long && atom->size >= sizeof(std::int64_t)) {
        value = static_cast<double>(*static_cast<const std::int64_t*>(body));
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

void HostClock::update(const LV2_Atom_Object_Body& body, std::uint32_t body_size, const Urids& u) {
    const LV2_Atom* frame = nullptr;
    const LV2_Atom* beat = nullptr;
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* tempo = nullptr;
    // Only pointers are gathered here, as the properties may come in any order; when a key occurs
    // twice the last one counts.
    LV2_ATOM_OBJECT_BODY_FOREACH(&body, body_size, property) {
        if (property->key == u.time_frame) frame = &property->value;
        if (property->key == u.time_beat) beat = &property->value;
        if (property->key == u.time_speed) speed = &property->value;
        if (property->key == u.time_beats_per_minute) tempo = &property->value;
    }
    if (const auto value = number_of(speed, u)) speed_ = *value;
    if (const auto value = number_of(tempo, u)) tempo_ = *value;
    const auto new_frame = number_of(frame, u);
    const auto new_beat = number_of(beat, u);
    // Frames and beats are replaced together, so a message with only a frame clears the old beat
    // rather than leaving two positions that disagree.
    if (new_frame || new_beat) {
        frame_ = new_frame;
        beat_ = new_beat;
    }
}

Transport HostClock::transport(float sample_rate) const {
    Transport t;
    t.sample_rate = sample_rate;
    t.playing = speed_ != 0.0;
    if (tempo_ && *tempo_ > 0.0) t.tempo = *tempo_;
    if (frame_) {
        // Whole frames while the host plays at its normal speed; rounded otherwise.
        const double rounded = std::round(*frame_);
        // The bounds stay inside the range of int64, about 9.22e18, since converting a larger
        // double would be undefined.
        if (rounded >= -9.2e18 && rounded <= 9.2e18) {
            t.position_samples = static_cast<std::int64_t>(rounded);
        }
    }
    t.position_beats = beat_;
    return t;
}

void HostClock::advance(std::uint32_t frames, double sample_rate) {
    if (speed_ == 0.0 || frames == 0) return;
    const double moved = static_cast<double>(frames) * speed_;
    if (frame_) *frame_ += moved;
    // For 480 frames at speed 1, 48000 Hz and 120 beats per minute this adds 480 / 48000 * 2 =
    // 0.02 beats. Without a tempo the beat stays where it is.
    if (beat_ && tempo_ && sample_rate > 0.0) *beat_ += moved / sample_rate * (*tempo_ / 60.0);
}

}  // namespace daxen::lv2
