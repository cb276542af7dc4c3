// The library-wide side of the CLAP entry: start-up, shut-down and the factory lookup.
#pragma once

namespace daxen::clap {

// Sets up logging and answers true; a host may call it more than once, with the bundle's file
// or its folder, and may ignore the answer.
bool module_init(const char* plugin_path) noexcept;

// Stops the shared worker thread when no instance is left, so that the library can be
// unloaded with no thread of its own still running, and closes the log file.
void module_deinit() noexcept;

// The plug-in factory for exactly "clap.plugin-factory", null for every other id.
const void* module_factory(const char* factory_id) noexcept;

}  // namespace daxen::clap
