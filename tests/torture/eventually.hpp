// Waiting, in the torture programs, for something the plug-in does in the background.
#pragma once

#include <chrono>
#include <thread>

namespace daxen::testing {

// Asks `condition` every 2 ms until it holds (true) or `limit` has passed (false).
template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(300)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace daxen::testing
