// The plug-in instance's construction and lifecycle hooks.
#include "beat_plugin.hpp"

namespace daxen {

BeatPlugin::BeatPlugin(BuildFunction build)
    : params(std::make_shared<BeatParams>()),
      slot(std::make_shared<BeatSlot>()),
      worker_(slot, std::move(build)) {}

// The worker share goes first (members are destroyed in reverse order), then the playing beat.
BeatPlugin::~BeatPlugin() = default;

bool BeatPlugin::initialize(double host_sample_rate) {
    sample_rate = static_cast<float>(host_sample_rate);
    requested = BeatRequest{};  // never equals a real key: the next free block posts
    return true;
}

void BeatPlugin::reset() {
    position = 0;
    held_notes = 0;
    fade = 0.0f;
}

bool BeatPlugin::activate(double host_sample_rate) {
    params->jump_smoothers();
    return initialize(host_sample_rate);
}

}  // namespace daxen
