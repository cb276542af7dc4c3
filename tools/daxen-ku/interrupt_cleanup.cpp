// Signal handlers that unlink registered temporary files; only async-signal-safe calls inside.
#include "interrupt_cleanup.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace daxen::cli {

namespace {

// Registered paths; written by the threads that create files, read by the signal handler.
// Lock-free atomics are the only shared state a signal handler may safely read.
constexpr std::size_t kSlots = 64;
std::array<std::atomic<const char*>, kSlots> g_paths{};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void remove_and_reraise(int signal_number) {
    for (auto& slot : g_paths) {
        const char* path = slot.load(std::memory_order_acquire);
        if (path != nullptr) ::unlink(path);
    }
    // Die by the same signal, so the parent sees how the program ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    ::raise(signal_number);
}

}  // namespace

void install_interrupt_cleanup() {
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

RemoveOnInterrupt::RemoveOnInterrupt(const char* path) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        if (g_paths[i].compare_exchange_strong(expected, path, std::memory_order_acq_rel)) {
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
    if (slot_ >= 0)
        g_paths[static_cast<std::size_t>(slot_)].store(nullptr, std::memory_order_release);
}

}  // namespace daxen::cli
