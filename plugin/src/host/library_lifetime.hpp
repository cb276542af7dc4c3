// The library-wide start and end every format shares: the log, the count of live instances,
// and the worker and the bank, which go once the library is no longer used.
#pragma once

#include <initializer_list>
#include <string_view>

namespace daxen::host {

// The start of the library's use (CLAP init, VST3 module entry, LV2 descriptor lookup); a host
// may start it more than once. Opens the log and, unless `line` is empty, writes the line made
// of its parts.
void library_started(std::initializer_list<std::string_view> line = {}) noexcept;

// The end of its use (CLAP deinit, VST3 module exit, LV2's unloading of the library). With no
// instance left, stops the worker and the build threads and frees the sample bank, so that
// nothing of the library runs or stays allocated once the host unloads it; with instances left
// those stay. Closes the log file either way; a later message opens it again.
void library_ended() noexcept;

// Instances alive in this library, of any format; kept by the instances themselves.
void instance_created() noexcept;
void instance_destroyed() noexcept;

}  // namespace daxen::host
