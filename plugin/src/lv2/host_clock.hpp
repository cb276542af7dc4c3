// The host's transport as LV2 hosts send it: time:Position objects on changes only, so the
// plug-in keeps the last one and moves it on by itself between them.
#pragma once

#include <lv2/atom/atom.h>

#include <cstdint>
#include <optional>

#include "lv2/urids.hpp"
#include "process_context.hpp"

namespace daxen::lv2 {

// Audio thread only. Before any position arrives it is a host without transport.
class HostClock {
  public:
    // Takes the fields a time:Position object holds. Speed and tempo are kept when absent; a
    // position in frames or beats replaces the whole previous position.
    void update(const LV2_Atom_Object_Body& body, std::uint32_t body_size, const Urids& urids);

    // The transport of the stretch that starts now.
    Transport transport(float sample_rate) const;

    // Moves the position on by `frames` at the host's speed.
    void advance(std::uint32_t frames, double sample_rate);

    // Back to a host that has sent nothing.
    void clear() { *this = HostClock{}; }

  private:
    double speed_ = 0.0;  // 1 while playing, 0 while stopped
    std::optional<double> tempo_;
    std::optional<double> frame_;  // host timeline position in frames
    std::optional<double> beat_;   // host timeline position in beats
};

}  // namespace daxen::lv2
