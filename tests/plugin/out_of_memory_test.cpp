// A build that runs out of memory: the beat already playing plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "beat_plugin.hpp"
#include "engine_build.hpp"

// The sanitizers' operator new stops the process when memory runs out, even where their
// malloc returns null (allocator_may_return_null=1, as the test presets set it). This binary
// has the standard behaviour everywhere: allocation goes through malloc, and a null answer
// throws std::bad_alloc, as it does in a build without sanitizers.
namespace {
void* allocate(std::size_t size) {
    if (void* p = std::malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* allocate(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocate(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocate(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size > 0 ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace daxen {
namespace {

// A build whose buffers cannot be had (a rate far beyond any host's, so stems of tens of
// terabytes) fails with std::bad_alloc; the beat already playing plays on.
TEST(EngineBuild, ABuildOutOfMemoryLeavesThePlayingBeatPlaying) {
    std::atomic<int> out_of_memory{0};
    BeatPlugin plugin([&](const BeatRequest& request) {
        try {
            return engine_build(request);
        } catch (const std::bad_alloc&) {
            ++out_of_memory;
            throw;
        }
    });
    std::vector<float> left(256, 0.0f);
    std::vector<float> right(256, 0.0f);
    const std::array<float*, 2> channels{left.data(), right.data()};
    Transport transport;
    transport.playing = true;  // the beat sounds without a held note
    const auto play_until = [&](auto condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            plugin.process(AudioBus{channels.data(), 2}, {}, 256,
                           ProcessContext{transport, {}, plugin.poster()});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    };
    plugin.activate(8000.0);
    transport.sample_rate = 8000.0f;
    ASSERT_TRUE(play_until([&] { return plugin.playing() != nullptr; }));
    const Beat* before = plugin.playing();

    plugin.initialize(1.0e12);
    transport.sample_rate = 1.0e12f;
    ASSERT_TRUE(play_until([&] { return out_of_memory.load() > 0; }));
    EXPECT_EQ(plugin.last_requested().sample_rate, 1.0e12f);
    ASSERT_EQ(plugin.playing(), before);
    EXPECT_EQ(plugin.playing()->request, (BeatRequest{0, 1, 0.0f, 8000.0f}));
    // Still sounding: the next blocks carry the old beat's samples.
    float loudest = 0.0f;
    for (int block = 0; block < 20; ++block) {
        plugin.process(AudioBus{channels.data(), 2}, {}, 256,
                       ProcessContext{transport, {}, plugin.poster()});
        for (const float sample : left) loudest = std::max(loudest, std::fabs(sample));
    }
    EXPECT_GT(loudest, 0.0f);
}

}  // namespace
}  // namespace daxen
