// The plug-in factory object: the factory and class information records, and creation.
#pragma once

#include "vst3/abi/plugin_factory3.hpp"

namespace daxen::vst3 {

// A new factory object with a reference count of 1; it deletes itself at count 0.
vst3abi::IPluginFactory3* new_factory();

}  // namespace daxen::vst3
