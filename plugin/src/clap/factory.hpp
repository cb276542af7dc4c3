// The plug-in factory: one descriptor, and instances created by exact id.
#pragma once

#include "clap/abi/entry.hpp"

namespace daxen::clap {

const clapabi::PluginFactory* plugin_factory() noexcept;

// Built on first use and kept for the rest of the process.
const clapabi::PluginDescriptor* plugin_descriptor();

}  // namespace daxen::clap
