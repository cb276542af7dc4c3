// What this process holds that a plug-in library could leave behind: threads, open file
// descriptors and heap bytes in use.
#include "process_census.hpp"

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace daxen::testing {
namespace {

std::size_t entries(const char* folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

}  // namespace

Census take_census() {
    // Some runtimes (the thread sanitizer's) start a helper thread with the first thread
    // created; have that happen before anything is counted.
    static const bool warmed_up = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmed_up;
    Census census;
    census.threads = entries("/proc/self/task");
    census.descriptors = entries("/proc/self/fd");
    census.heap_bytes = mallinfo2().uordblks;
    return census;
}

std::size_t threads_named(const std::string& name) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    return count;
}

std::size_t settle_threads(std::size_t threads) {
    std::size_t now = entries("/proc/self/task");
    for (int wait = 0; wait < 2000 && now > threads; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = entries("/proc/self/task");
    }
    return now;
}

}  // namespace daxen::testing
