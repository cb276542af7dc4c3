// The extension records the plug-in offers, looked up by their exact id texts; and the two
// small ones, latency and tail.
#include "clap/extensions.hpp"

#include <cstring>

#include "clap/guard.hpp"

namespace daxen::clap {
namespace {

// Nothing is delayed: the output is the loop itself.
uint32_t latency_get(const clapabi::Plugin*) {
    return 0;
}

// Nothing before the first block; afterwards the loop goes on for ever, so the host must keep
// calling process.
uint32_t tail_get(const clapabi::Plugin* plugin) {
    return guarded(plugin, uint32_t{0}, [](ClapPlugin& self) {
        return self.has_processed() ? clapabi::kInfiniteTail : uint32_t{0};
    });
}

const clapabi::PluginLatency kLatency{latency_get};
const clapabi::PluginTail kTail{tail_get};

}  // namespace

const clapabi::PluginLatency* latency_extension() noexcept {
    return &kLatency;
}
const clapabi::PluginTail* tail_extension() noexcept {
    return &kTail;
}

const void* find_extension(const char* id) noexcept {
    if (id == nullptr) return nullptr;
    const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
    if (is(clapabi::kExtParams)) return params_extension();
    if (is(clapabi::kExtState)) return state_extension();
    if (is(clapabi::kExtAudioPorts)) return audio_ports_extension();
    if (is(clapabi::kExtAudioPortsConfig)) return audio_ports_config_extension();
    if (is(clapabi::kExtNotePorts)) return note_ports_extension();
    if (is(clapabi::kExtLatency)) return latency_extension();
    if (is(clapabi::kExtTail)) return tail_extension();
    return nullptr;
}

}  // namespace daxen::clap
