// The extension records the plug-in offers, looked up by their exact id texts; and the two
// small ones, latency, tail and render mode.
#include "clap/extensions.hpp"

#include <cstring>

#include "clap/guard.hpp"

namespace daxen::clap {
namespace {

// Nothing is delayed: the output is the loop itself.
uint32_t latency_get(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::main, "latency.get"}, uint32_t{0},
                   [](ClapPlugin&) { return uint32_t{0}; });
}

// Nothing before the first block; afterwards the loop goes on for ever, so the host must keep
// calling process. The host is told when it changes.
uint32_t tail_get(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::main_or_audio, "tail.get"}, uint32_t{0}, [](ClapPlugin& self) {
        return self.has_processed() ? clapabi::kInfiniteTail : uint32_t{0};
    });
}

// Building a beat takes far longer than a block, so nothing here is hard real time: a host
// that renders offline says so, and the plug-in then waits for the beats it asks for.
bool render_has_hard_realtime_requirement(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::main, "render.has_hard_realtime_requirement"}, false,
                   [](ClapPlugin&) { return false; });
}

bool render_set(const clapabi::Plugin* plugin, clapabi::RenderMode mode) {
    return guarded(plugin, {Thread::main, "render.set"}, false,
                   [mode](ClapPlugin& self) { return self.set_render_mode(mode); });
}

const clapabi::PluginLatency kLatency{latency_get};
const clapabi::PluginTail kTail{tail_get};
const clapabi::PluginRender kRender{render_has_hard_realtime_requirement, render_set};

}  // namespace

const clapabi::PluginLatency* latency_extension() noexcept {
    return &kLatency;
}
const clapabi::PluginTail* tail_extension() noexcept {
    return &kTail;
}
const clapabi::PluginRender* render_extension() noexcept {
    return &kRender;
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
    if (is(clapabi::kExtRender)) return render_extension();
    if (is(clapabi::kExtGui)) return gui_extension();
    if (is(clapabi::kExtPosixFdSupport)) return posix_fd_extension();
    if (is(clapabi::kExtTimerSupport)) return timer_extension();
    return nullptr;
}

}  // namespace daxen::clap
