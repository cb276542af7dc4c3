// The library-wide side of the VST3 module: entry and exit.
#pragma once

namespace daxen::vst3 {

// Sets up logging; a host may call it more than once. Never fails.
bool module_entry() noexcept;

// Stops the shared worker thread and frees the sample bank when no instance is left, so that
// the library can be unloaded with no thread of its own still running. Always true.
bool module_exit() noexcept;

}  // namespace daxen::vst3
