// Loading and unloading a plug-in library over and over, and what it must not leave behind.
#pragma once

#include <functional>
#include <string>

namespace daxen::testing {

// Keeps every shared library this process has loaded, but those whose path holds `plugin_part`,
// loaded for the rest of the process, as a host that draws keeps its drawing and X11 stack:
// what those libraries allocate each time they are loaded afresh is theirs, not the plug-in's.
void keep_loaded_libraries_except(const std::string& plugin_part);

// Runs `cycle` (load `library`, make an instance, process a block when asked to build, unload)
// twice to settle what the process keeps once, then fifty times, with the log in a scratch file
// named after `log_name`; checks after each that the library is gone, and at the end that no
// thread, descriptor or heap is left over.
void expect_unloads_leave_nothing(const char* library, const std::string& log_name,
                                  const std::function<bool(bool build)>& cycle);

}  // namespace daxen::testing
