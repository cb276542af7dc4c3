// The plug-in's log: a file named by DAXEN_KU_LOG, or standard error.
#include "host/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace daxen::host {
namespace {

// Sends each message to one stream, opened when first needed. Setup, closing and writing all take
// the mutex, and the opening helper relies on its caller holding it. The ready flag is set even
// when opening fails, so the file is not tried again until closing clears the flag.
std::mutex log_mutex;
std::FILE* log_file = nullptr;  // guarded by log_mutex; null means standard error
bool log_ready = false;         // guarded by log_mutex

void open_locked() {
    if (log_ready) return;
    log_ready = true;
    const char* path = std::getenv(kLogVariable);
    if (path == nullptr || *path == '\0') return;
    log_file = std::fopen(path, "a");
    if (log_file == nullptr) {
        std::fprintf(stderr, "Daxen-Ku: cannot open log file '%s'; logging to standard error\n",
                     path);
    }
}

}  // namespace

void setup_logging() noexcept {
    try {
        std::lock_guard lock(log_mutex);
        open_locked();
    } catch (...) {
    }
}

void close_logging() noexcept {
    try {
        std::lock_guard lock(log_mutex);
        // Standard error is never stored here, so it is never closed.
        if (log_file != nullptr) std::fclose(log_file);
        log_file = nullptr;
        log_ready = false;
    } catch (...) {
    }
}

void log_line(std::string_view message) noexcept {
    try {
        std::lock_guard lock(log_mutex);
        open_locked();
        std::FILE* out = log_file != nullptr ? log_file : stderr;
        // The length is passed because a string view need not end in a zero.
        std::fprintf(out, "Daxen-Ku: %.*s\n", static_cast<int>(message.size()), message.data());
        std::fflush(out);
    } catch (...) {
    }
}

}  // namespace daxen::host
