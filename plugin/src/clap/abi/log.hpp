// The host's log extension: one message with a severity, from any thread.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

using LogSeverity = int32_t;

struct HostLog {
    void (*log)(const Host* host, LogSeverity severity, const char* message);
};
static_assert(sizeof(HostLog) == 8);

}  // extern "C"

inline constexpr char kExtLog[] = "clap.log";
inline constexpr LogSeverity kLogDebug = 0;
inline constexpr LogSeverity kLogInfo = 1;
inline constexpr LogSeverity kLogWarning = 2;
inline constexpr LogSeverity kLogError = 3;
inline constexpr LogSeverity kLogFatal = 4;
inline constexpr LogSeverity kLogHostMisbehaving = 5;
inline constexpr LogSeverity kLogPluginMisbehaving = 6;

}  // namespace daxen::clapabi
