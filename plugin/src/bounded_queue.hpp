// Fixed-capacity first-in first-out queue for many producers, lock-free and allocation-free.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace daxen {

// Each cell carries a sequence number telling producers and the consumer whose turn it is:
// a producer claims a position by compare-and-swap, writes the value and publishes it with a
// release store; the consumer reads it after an acquire load. Pushing to a full queue fails
// at once instead of waiting.
template <typename T, std::size_t Capacity>
class BoundedQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "power of two");
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    BoundedQueue() {
        for (std::size_t i = 0; i < Capacity; ++i) {
            cells_[i].sequence.store(i, std::memory_order_relaxed);
        }
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    bool try_push(const T& value) noexcept {
        std::size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[pos & (Capacity - 1)];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;  // full
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    // Single consumer. False when empty, or when the next value is claimed but not yet
    // published.
    bool try_pop(T& out) noexcept {
        const std::size_t pos = head_.load(std::memory_order_relaxed);
        Cell& cell = cells_[pos & (Capacity - 1)];
        const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1) < 0) {
            return false;
        }
        out = cell.value;
        cell.sequence.store(pos + Capacity, std::memory_order_release);
        head_.store(pos + 1, std::memory_order_relaxed);
        return true;
    }

  private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        T value;
    };
    alignas(64) std::array<Cell, Capacity> cells_;
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
};

}  // namespace daxen
