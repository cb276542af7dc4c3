// The extension records the plug-in offers, looked up by their exact id texts.
#pragma once

#include "clap/abi/audio_ports.hpp"
#include "clap/abi/audio_ports_config.hpp"
#include "clap/abi/gui.hpp"
#include "clap/abi/latency.hpp"
#include "clap/abi/note_ports.hpp"
#include "clap/abi/params.hpp"
#include "clap/abi/posix_fd_support.hpp"
#include "clap/abi/render.hpp"
#include "clap/abi/state.hpp"
#include "clap/abi/tail.hpp"
#include "clap/abi/timer_support.hpp"

namespace daxen::clap {

// The record for an extension id, or null for ids the plug-in does not offer.
const void* find_extension(const char* id) noexcept;

const clapabi::PluginParams* params_extension() noexcept;
const clapabi::PluginState* state_extension() noexcept;
const clapabi::PluginAudioPorts* audio_ports_extension() noexcept;
const clapabi::PluginAudioPortsConfig* audio_ports_config_extension() noexcept;
const clapabi::PluginNotePorts* note_ports_extension() noexcept;
const clapabi::PluginLatency* latency_extension() noexcept;
const clapabi::PluginTail* tail_extension() noexcept;
const clapabi::PluginRender* render_extension() noexcept;
const clapabi::PluginGui* gui_extension() noexcept;
const clapabi::PluginPosixFdSupport* posix_fd_extension() noexcept;
const clapabi::PluginTimerSupport* timer_extension() noexcept;

}  // namespace daxen::clap
