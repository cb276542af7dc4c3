// The posix-fd-support extension: the host's event loop watches descriptors for the plug-in.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

using PosixFdFlags = uint32_t;

// Main thread.
struct PluginPosixFdSupport {
    void (*on_fd)(const Plugin* plugin, int fd, PosixFdFlags flags);
};
static_assert(sizeof(PluginPosixFdSupport) == 8);

// Main thread.
struct HostPosixFdSupport {
    bool (*register_fd)(const Host* host, int fd, PosixFdFlags flags);
    bool (*modify_fd)(const Host* host, int fd, PosixFdFlags flags);
    bool (*unregister_fd)(const Host* host, int fd);
};
static_assert(sizeof(HostPosixFdSupport) == 24);
static_assert(offsetof(HostPosixFdSupport, unregister_fd) == 16);

}  // extern "C"

inline constexpr char kExtPosixFdSupport[] = "clap.posix-fd-support";
inline constexpr PosixFdFlags kPosixFdRead = 1u << 0;
inline constexpr PosixFdFlags kPosixFdWrite = 1u << 1;
inline constexpr PosixFdFlags kPosixFdError = 1u << 2;

}  // namespace daxen::clapabi
