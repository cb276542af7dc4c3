// Host events waiting for the next render, behind a flag the render call only tries to take.
#include "au/event_queue.hpp"

#include <thread>

namespace daxen::au {

EventQueue::EventQueue() {
    list_.ctx = this;
    list_.size = list_size;
    list_.get = list_get;
}

void EventQueue::reserve(std::size_t capacity) {
    lock();
    events_.resize(capacity);
    if (size_ > capacity) size_ = capacity;
    unlock();
}

void EventQueue::lock() noexcept {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

bool EventQueue::try_lock() noexcept {
    return !flag_.test_and_set(std::memory_order_acquire);
}

void EventQueue::unlock() noexcept {
    flag_.clear(std::memory_order_release);
}

void EventQueue::push(const ClapEvent& event) noexcept {
    lock();
    if (size_ < events_.size()) {
        events_[size_++] = event;
    } else {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    unlock();
}

const abi::InputEvents* EventQueue::prepare_block(uint32_t frames) noexcept {
    const uint32_t last = frames > 0 ? frames - 1 : 0;
    for (std::size_t i = 0; i < size_; ++i) {
        if (events_[i].header.time > last) events_[i].header.time = last;
    }
    // Insertion sort: stable, in place, and the lists are short.
    for (std::size_t i = 1; i < size_; ++i) {
        const ClapEvent moving = events_[i];
        std::size_t j = i;
        while (j > 0 && events_[j - 1].header.time > moving.header.time) {
            events_[j] = events_[j - 1];
            --j;
        }
        events_[j] = moving;
    }
    return &list_;
}

uint32_t EventQueue::list_size(const abi::InputEvents* list) {
    return uint32_t(static_cast<const EventQueue*>(list->ctx)->size_);
}

const abi::EventHeader* EventQueue::list_get(const abi::InputEvents* list, uint32_t index) {
    const auto* queue = static_cast<const EventQueue*>(list->ctx);
    return index < queue->size_ ? &queue->events_[index].header : nullptr;
}

}  // namespace daxen::au
