// Host events waiting for the next render, behind a flag the render call only tries to take.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "au/clap_event.hpp"
#include "clap/abi/events.hpp"

namespace daxen::au {

// Any thread pushes (waiting for the flag if it must); the render thread try-locks, hands the
// events to the plug-in as one time-ordered list and empties the queue. Storage is set aside by
// reserve(), outside rendering, so pushing and rendering never allocate; events beyond the
// capacity are dropped and counted.
class EventQueue {
  public:
    EventQueue();

    // Main thread, while nothing else touches the queue.
    void reserve(std::size_t capacity);

    // Any thread. Stamps nothing: the event's time is its sample offset from the next block.
    void push(const ClapEvent& event) noexcept;
    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

    // With the flag held: orders the events by time (equal times keep their order), clamps each
    // time to the block's last frame, and returns the list to hand to the plug-in.
    const abi::InputEvents* prepare_block(uint32_t frames) noexcept;
    void clear() noexcept { size_ = 0; }
    std::size_t size() const noexcept { return size_; }
    const ClapEvent& at(std::size_t i) const noexcept { return events_[i]; }
    uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

  private:
    static uint32_t list_size(const abi::InputEvents* list);
    static const abi::EventHeader* list_get(const abi::InputEvents* list, uint32_t index);

    std::atomic_flag flag_;  // held by whoever reads or writes the fields below
    std::vector<ClapEvent> events_;
    std::size_t size_ = 0;
    std::atomic<uint64_t> dropped_{0};
    abi::InputEvents list_{};
};

}  // namespace daxen::au
