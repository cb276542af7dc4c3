// The exit codes of the daxen-ku command line, and the help text that documents them.
#pragma once

namespace daxen::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitBuildFailed = 1;
inline constexpr int kExitBadInput = 2;  // bad arguments, or an output that cannot be written

inline constexpr const char* kExitCodesHelp =
    "Exit codes: 0 done; 1 a build failed; 2 bad input or an output that cannot be written.\n"
    "Stopped by SIGINT or SIGTERM, it removes its unfinished files first.";

}  // namespace daxen::cli
