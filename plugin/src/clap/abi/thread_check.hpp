// The host's thread-check extension: whether the calling thread is its main or audio thread.
#pragma once

#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

struct HostThreadCheck {
    bool (*is_main_thread)(const Host* host);
    bool (*is_audio_thread)(const Host* host);
};
static_assert(sizeof(HostThreadCheck) == 16);
static_assert(offsetof(HostThreadCheck, is_audio_thread) == 8);

}  // extern "C"

inline constexpr char kExtThreadCheck[] = "clap.thread-check";

}  // namespace daxen::clapabi
