// Large float buffers kept from one build for the next.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "score/score.hpp"

namespace daxen {

// A build's stems and send buffer are tens of megabytes each. Filling storage the process has
// already mapped costs a small part of what mapping fresh pages costs, so a caller that builds
// beat after beat hands the buffers it is done with back here, and the next build takes them.
// Holds a few buffers at most and none below a megabyte. Any thread may use it, never a
// real-time one: it locks and frees.
class BufferStore {
  public:
    // Buffers held at most: one build's stems and send buffer.
    static constexpr std::size_t kMaxBuffers = kStemCount + 1;
    // Smaller buffers are not worth keeping.
    static constexpr std::size_t kMinBytes = std::size_t{1} << 20;

    BufferStore() = default;
    BufferStore(const BufferStore&) = delete;
    BufferStore& operator=(const BufferStore&) = delete;

    // Keeps `buffer`'s storage when it is large enough, in place of the smallest buffer held
    // when the store is full; what is not kept is freed.
    void give(std::vector<float>&& buffer);
    void give(Stems&& stems);

    // An empty buffer with room for `size` values: the smallest held that has the room and is
    // at most twice as large, else a new empty one.
    std::vector<float> take(std::size_t size);

    // Frees every buffer held.
    void clear();

    // Bytes of storage held.
    std::size_t bytes() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::vector<float>> held_;  // guarded by mutex_; at most kMaxBuffers
};

}  // namespace daxen
