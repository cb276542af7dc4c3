// The store of large buffers kept between builds.
#include "render/buffer_store.hpp"

#include <algorithm>
#include <utility>

namespace daxen {

namespace {

// Storage moves in through give(), emptied of its values, and out again through take(), with
// mutex_ guarding the list between them. Sizes are compared by capacity, because clearing a vector
// leaves its size at zero but keeps its storage.
std::size_t byte_size(const std::vector<float>& v) {
    return v.capacity() * sizeof(float);
}

}  // namespace

void BufferStore::give(std::vector<float>&& buffer) {
    // Declared before the lock, so it is destroyed after the unlock and other threads do not wait
    // while memory is freed.
    std::vector<float> dropped = std::move(buffer);
    if (byte_size(dropped) < kMinBytes) return;
    dropped.clear();
    const std::lock_guard lock(mutex_);
    if (held_.size() < kMaxBuffers) {
        held_.reserve(kMaxBuffers);
        held_.push_back(std::move(dropped));
        return;
    }
    const auto smallest =
        std::min_element(held_.begin(), held_.end(),
                         [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    if (smallest->capacity() < dropped.capacity()) std::swap(*smallest, dropped);
    // `dropped`, the smaller of the two, is freed as it goes out of scope.
}

void BufferStore::give(Stems&& stems) {
    for (std::vector<float>& stem : stems) give(std::move(stem));
}

std::vector<float> BufferStore::take(std::size_t size) {
    const std::lock_guard lock(mutex_);
    auto best = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        const std::size_t room = it->capacity();
        // For size 100, rooms 100 to 201 pass: 201 / 2 is 100 in whole numbers, 202 / 2 is 101.
        // Halving room cannot overflow, as doubling size could.
        if (room < size || room / 2 > size) continue;
        if (best == held_.end() || room < best->capacity()) best = it;
    }
    if (best == held_.end()) return {};
    std::vector<float> out = std::move(*best);
    held_.erase(best);
    return out;
}

void BufferStore::clear() {
    // Outlives the lock's scope, so the buffers are freed with mutex_ released.
    std::vector<std::vector<float>> freed;
    {
        const std::lock_guard lock(mutex_);
        freed.swap(held_);
    }
}

std::size_t BufferStore::bytes() const {
    const std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& v : held_) total += byte_size(v);
    return total;
}

}  // namespace daxen
