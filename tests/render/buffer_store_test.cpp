// The store of large buffers kept between builds: what it keeps, what it hands out, and when
// it lets go.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "render/buffer_store.hpp"
#include "render/buffers.hpp"

namespace daxen {
namespace {

constexpr std::size_t kMiB = (std::size_t{1} << 20) / sizeof(float);  // values in a MiB

std::vector<float> buffer(std::size_t size) {
    return std::vector<float>(size, 3.0f);
}

TEST(BufferStore, KeepsLargeBuffersAndHandsOutTheSmallestThatFitsWithinTwiceTheSize) {
    BufferStore store;
    store.give(buffer(kMiB / 2));  // too small to keep
    EXPECT_EQ(store.bytes(), 0u);
    store.give(buffer(4 * kMiB));
    store.give(buffer(2 * kMiB));
    store.give(buffer(8 * kMiB));
    EXPECT_EQ(store.bytes(), 14 * kMiB * sizeof(float));

    EXPECT_EQ(store.take(9 * kMiB).capacity(), 0u);
    EXPECT_EQ(store.take(kMiB - 1).capacity(), 0u);
    std::vector<float> exact = store.take(2 * kMiB);
    EXPECT_EQ(exact.capacity(), 2 * kMiB);
    EXPECT_TRUE(exact.empty());
    EXPECT_EQ(store.take(3 * kMiB).capacity(), 4 * kMiB);
    EXPECT_EQ(store.take(3 * kMiB).capacity(), 0u);  // 8 MiB is more than twice 3
    EXPECT_EQ(store.take(5 * kMiB).capacity(), 8 * kMiB);
    EXPECT_EQ(store.bytes(), 0u);
}

TEST(BufferStore, AFullStoreKeepsTheLargestAndClearLetsGoOfAll) {
    BufferStore store;
    for (std::size_t k = 0; k < BufferStore::kMaxBuffers; ++k) store.give(buffer((k + 2) * kMiB));
    const std::size_t full = store.bytes();
    store.give(buffer(kMiB));  // smaller than every one held: dropped
    EXPECT_EQ(store.bytes(), full);
    store.give(buffer(20 * kMiB));  // replaces the smallest, 2 MiB
    EXPECT_EQ(store.bytes(), full + 18 * kMiB * sizeof(float));
    EXPECT_EQ(store.take(2 * kMiB).capacity(), 3 * kMiB);
    store.clear();
    EXPECT_EQ(store.bytes(), 0u);
}

TEST(BufferStore, AFilledBufferFromTheStoreHoldsOnlyTheNewValues) {
    BufferStore store;
    store.give(buffer(3 * kMiB));
    const std::vector<float> v = filled_buffer(2 * kMiB + 5, 0.0f, {}, &store);
    EXPECT_EQ(v.capacity(), 3 * kMiB);  // the stored storage
    ASSERT_EQ(v.size(), 2 * kMiB + 5);
    for (const float x : v) ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(store.bytes(), 0u);
    EXPECT_EQ(filled_buffer(7, 1.0f, {}, &store), std::vector<float>(7, 1.0f));  // nothing held
}

}  // namespace
}  // namespace daxen
