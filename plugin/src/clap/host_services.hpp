// What the plug-in uses of the host's own extensions: log, thread check, tail and parameter
// notices, each only where the host offers it.
#pragma once

#include <string_view>

#include "clap/abi/gui.hpp"
#include "clap/abi/log.hpp"
#include "clap/abi/params.hpp"
#include "clap/abi/plugin.hpp"
#include "clap/abi/posix_fd_support.hpp"
#include "clap/abi/tail.hpp"
#include "clap/abi/thread_check.hpp"
#include "clap/abi/timer_support.hpp"

namespace daxen::clap {

// The threads CLAP promises each call comes on.
enum class Thread {
    main,
    audio,
    main_or_audio,
    audio_if_active,  // the audio thread while active, the main thread otherwise
};

// Built when the host creates the instance; the host's extensions are looked up in init(), the
// first moment CLAP allows it. Read-only afterwards, so any thread may use it.
class HostServices {
  public:
    explicit HostServices(const clapabi::Host* host) : host_(host) {}

    // Main thread, once.
    void look_up_extensions() noexcept;

    // One line to the plug-in's own log and to the host's log when it has one. Any thread
    // but the audio thread in real time.
    void log(clapabi::LogSeverity severity, std::string_view message) const noexcept;

    // Debug builds: when the host offers a thread check and the call is on a thread CLAP does
    // not promise for it, logs the call as host misbehaviour and stops the process, as an
    // assertion does. Release builds check nothing.
    void expect_thread(Thread thread, bool active, const char* call) const noexcept;

    // Asks for a main-thread callback (on_main_thread). Any thread.
    void request_callback() const noexcept;
    // Main thread: the tail changed; the values the host shows changed.
    void tail_changed() const noexcept;
    void values_changed() const noexcept;

    // Main thread, for a window: whether the host's event loop can drive one, and the calls.
    bool can_drive_window() const { return fd_support_ != nullptr && timer_support_ != nullptr; }
    bool register_fd(int fd) const noexcept;
    void unregister_fd(int fd) const noexcept;
    bool register_timer(std::uint32_t period_ms, clapabi::Id& id) const noexcept;
    void unregister_timer(clapabi::Id id) const noexcept;
    // Any thread but the audio thread: the plug-in has parameter events for the host.
    void request_flush() const noexcept;

    const clapabi::Host* host() const { return host_; }

  private:
    template <class Ext>
    const Ext* find(const char* id) const noexcept;

    const clapabi::Host* host_;
    const clapabi::HostLog* log_ = nullptr;
    const clapabi::HostThreadCheck* thread_check_ = nullptr;
    const clapabi::HostTail* tail_ = nullptr;
    const clapabi::HostParams* params_ = nullptr;
    const clapabi::HostPosixFdSupport* fd_support_ = nullptr;
    const clapabi::HostTimerSupport* timer_support_ = nullptr;
};

}  // namespace daxen::clap
