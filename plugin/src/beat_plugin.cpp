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
    was_playing_ = false;
}

bool BeatPlugin::activate(double host_sample_rate) {
    restart_.store(0, std::memory_order_relaxed);
    params->jump_smoothers();
    return initialize(host_sample_rate);
}

void BeatPlugin::request_restart(std::span<const std::size_t> loaded) noexcept {
    std::uint32_t bits = kRestartBit;
    for (const std::size_t index : loaded) {
        if (index < kParamCount) bits |= 1u << index;
    }
    restart_.fetch_or(bits, std::memory_order_release);
}

void BeatPlugin::restart_if_requested() {
    const std::uint32_t bits = restart_.exchange(0, std::memory_order_acquire);
    if (bits == 0) return;
    for (std::size_t index = 0; index < kParamCount; ++index) {
        if ((bits & (1u << index)) != 0) params->at(index).jump_smoother();
    }
    initialize(static_cast<double>(sample_rate));
    reset();
}

}  // namespace daxen
