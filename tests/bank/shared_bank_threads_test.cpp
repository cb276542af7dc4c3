// The process-wide bank when many threads ask for it first at the same moment.
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>

#include "shared_bank.hpp"

namespace daxen {
namespace {

// Eight threads released together each store the address and sample count of shared_bank(), which
// must agree and be non-zero once the threads are joined.
TEST(SharedBank, ConcurrentFirstCallsGetTheSameBuiltBank) {
    constexpr std::size_t thread_count = 8;
    std::array<const Bank*, thread_count> seen{};
    std::array<std::size_t, thread_count> sizes{};
    std::latch start(thread_count);
    std::array<std::thread, thread_count> threads;
    for (std::size_t i = 0; i < thread_count; ++i) {
        threads[i] = std::thread([&, i] {
            // No thread passes before the eighth arrives, which makes the first calls overlap.
            start.arrive_and_wait();
            // Each thread writes its own slot, so the arrays need no lock.
            seen[i] = &shared_bank();
            sizes[i] = seen[i]->samples.size();
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < thread_count; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(sizes[i], sizes[0]);
    }
    EXPECT_GT(sizes[0], 0u);
    EXPECT_EQ(&shared_bank(), seen[0]);
}

}  // namespace
}  // namespace daxen
