// What the plug-in uses of the host's own extensions: log, thread check, tail and parameter
// notices, each only where the host offers it.
#include "clap/host_services.hpp"

#include <cstdlib>
#include <string>

#include "host/log.hpp"

namespace daxen::clap {

// Wraps the optional services of the host so that callers need not test for them.
// look_up_extensions fetches each extension record through find and keeps it only when the
// functions it requires are present; until then, and for anything the host lacks, the pointer is
// null and the matching call does nothing or returns false. The remaining methods pass host_ back
// with each call. In debug builds expect_thread uses the thread check and reports through log
// before it stops the process.
template <class Ext>
const Ext* HostServices::find(const char* id) const noexcept {
    if (host_ == nullptr || host_->get_extension == nullptr) return nullptr;
    return static_cast<const Ext*>(host_->get_extension(host_, id));
}

void HostServices::look_up_extensions() noexcept {
    log_ = find<clapabi::HostLog>(clapabi::kExtLog);
    // An incomplete record is treated like an absent one, so the methods below test one pointer
    // instead of the record and its function.
    if (log_ != nullptr && log_->log == nullptr) log_ = nullptr;
    thread_check_ = find<clapabi::HostThreadCheck>(clapabi::kExtThreadCheck);
    // Both functions are required because expect_thread calls both, whichever thread it expects.
    if (thread_check_ != nullptr &&
        (thread_check_->is_main_thread == nullptr || thread_check_->is_audio_thread == nullptr)) {
        thread_check_ = nullptr;
    }
    tail_ = find<clapabi::HostTail>(clapabi::kExtTail);
    if (tail_ != nullptr && tail_->changed == nullptr) tail_ = nullptr;
    params_ = find<clapabi::HostParams>(clapabi::kExtParams);
    // Only rescan decides whether the record is kept. request_flush may still be null and is
    // therefore tested where it is called.
    if (params_ != nullptr && params_->rescan == nullptr) params_ = nullptr;
    fd_support_ = find<clapabi::HostPosixFdSupport>(clapabi::kExtPosixFdSupport);
    // Registering and unregistering are accepted only as a pair, so whatever is registered can
    // also be withdrawn. can_drive_window relies on this when it tests just the pointers.
    if (fd_support_ != nullptr &&
        (fd_support_->register_fd == nullptr || fd_support_->unregister_fd == nullptr)) {
        fd_support_ = nullptr;
    }
    timer_support_ = find<clapabi::HostTimerSupport>(clapabi::kExtTimerSupport);
    if (timer_support_ != nullptr && (timer_support_->register_timer == nullptr ||
                                      timer_support_->unregister_timer == nullptr)) {
        timer_support_ = nullptr;
    }
}

bool HostServices::register_fd(int fd) const noexcept {
    return fd_support_ != nullptr && fd >= 0 &&
           fd_support_->register_fd(host_, fd, clapabi::kPosixFdRead | clapabi::kPosixFdError);
}

void HostServices::unregister_fd(int fd) const noexcept {
    if (fd_support_ != nullptr && fd >= 0) fd_support_->unregister_fd(host_, fd);
}

bool HostServices::register_timer(std::uint32_t period_ms, clapabi::Id& id) const noexcept {
    // Set before the host is asked, so that without timer support the caller holds an id that
    // unregister_timer ignores.
    id = clapabi::kInvalidId;
    return timer_support_ != nullptr && timer_support_->register_timer(host_, period_ms, &id);
}

void HostServices::unregister_timer(clapabi::Id id) const noexcept {
    if (timer_support_ != nullptr && id != clapabi::kInvalidId) {
        timer_support_->unregister_timer(host_, id);
    }
}

void HostServices::request_flush() const noexcept {
    if (params_ != nullptr && params_->request_flush != nullptr) params_->request_flush(host_);
}

void HostServices::log(clapabi::LogSeverity severity, std::string_view message) const noexcept {
    host::log_line(message);
    if (log_ == nullptr) return;
    try {
        // A string_view need not end in a zero byte, which the host's C function needs, hence the
        // copy. Making it can throw, and this method is noexcept; in that case only the host's
        // line is lost, as the plug-in's own log already has the message.
        const std::string line(message);
        log_->log(host_, severity, line.c_str());
    } catch (...) {
    }
}

void HostServices::expect_thread([[maybe_unused]] Thread thread, [[maybe_unused]] bool active,
                                 [[maybe_unused]] const char* call) const noexcept {
#ifndef NDEBUG
    // Without a usable thread check there is nothing to compare with, so every thread is accepted.
    if (thread_check_ == nullptr) return;
    const bool main = thread_check_->is_main_thread(host_);
    const bool audio = thread_check_->is_audio_thread(host_);
    bool right = false;
    switch (thread) {
        case Thread::main:
            right = main;
            break;
        case Thread::audio:
            right = audio;
            break;
        case Thread::main_or_audio:
            right = main || audio;
            break;
        case Thread::audio_if_active:
            // For params.flush on the main thread alone, an inactive instance gives true, while an
            // active one gives false and ends in the abort below.
            right = active ? audio : main;
            break;
    }
    if (right) return;
    // Joining the text can throw; catching it here makes sure that abort is still reached.
    try {
        log(clapabi::kLogHostMisbehaving, std::string(call) + " called on the wrong thread");
    } catch (...) {
    }
    std::abort();
#endif
}

void HostServices::request_callback() const noexcept {
    if (host_ != nullptr && host_->request_callback != nullptr) host_->request_callback(host_);
}

void HostServices::tail_changed() const noexcept {
    if (tail_ != nullptr) tail_->changed(host_);
}

void HostServices::values_changed() const noexcept {
    if (params_ != nullptr) params_->rescan(host_, clapabi::kParamRescanValues);
}

}  // namespace daxen::clap
