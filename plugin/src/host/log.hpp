// The plug-in's log: a file named by DAXEN_KU_LOG, or standard error.
#pragma once

#include <string_view>

namespace daxen::host {

inline constexpr char kLogVariable[] = "DAXEN_KU_LOG";

// Opens the log on the first call; later calls change nothing. When DAXEN_KU_LOG names a file
// that cannot be opened for appending, a warning goes to standard error, and so does every
// later message. Never throws.
void setup_logging() noexcept;

// Closes the log file (at the library's de-initialisation, so that unloading leaves no
// descriptor open). A later message opens it again. Never throws.
void close_logging() noexcept;

// Writes one line. Any thread; never throws. Not for the audio thread.
void log_line(std::string_view message) noexcept;

}  // namespace daxen::host
