// Several instances under load from host, audio and worker threads at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "plugin_fixture.hpp"

namespace daxen {
namespace {

// Runs four plug-in instances, each with its own audio thread, while the test thread changes
// parameters and rates and another thread reads parameter texts. The audio loop feeds random
// blocks, notes and transport states to the plug-in, whose poster queues builds. After 3000 random
// steps the parameters stand still, and each instance must end up playing the beat for its final
// sound, number, tempo and rate. The audio threads are then joined, one more build is posted per
// instance, and the instances are destroyed.
constexpr std::size_t kInstances = 4;

// One instance with its audio thread. The host layer gives each call exclusive use of the
// object: the audio thread only try-locks `exclusive` (skipping a block when the host holds
// it), host threads lock it to re-initialise.
struct Instance {
    explicit Instance(BuildFunction build) : plugin(std::move(build)) {}

    BeatPlugin plugin;
    std::mutex exclusive;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> blocks{0};
    std::thread audio;
    double rate = 44100.0;  // guarded by exclusive
    // Set before the audio thread starts and not changed afterwards, so it is read without the
    // lock.
    bool with_tempo = false;

    void run_audio() {
        test::Block block(256);
        // Seeded from the object's address, so the instances run different sequences.
        std::mt19937 random(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)));
        const std::vector<NoteEvent> on{test::note_on()};
        const std::vector<NoteEvent> off{test::note_off()};
        std::int64_t clock = 0;
        while (!stop.load()) {
            // Held until the end of the iteration, so the rate read here and the processing below
            // fall on the same side of a re-initialisation.
            const std::unique_lock lock(exclusive, std::try_to_lock);
            if (!lock.owns_lock()) {
                std::this_thread::yield();
                continue;
            }
            Transport transport;
            transport.sample_rate = static_cast<float>(rate);
            transport.playing = random() % 4 == 0;
            if (transport.playing) transport.position_samples = clock;
            // Set whether or not the transport plays: the tempo is part of the key, and the final
            // check expects 120 for these instances.
            if (with_tempo) transport.tempo = 120.0;
            const auto pick = random() % 16;
            const std::span<const NoteEvent> notes =
                pick == 0
                    ? std::span<const NoteEvent>(on)
                    : (pick == 1 ? std::span<const NoteEvent>(off) : std::span<const NoteEvent>());
            // 0 to 256 frames, the block's full capacity; empty blocks are included.
            const auto frames = static_cast<std::uint32_t>(random() % 257);
            plugin.process(block.mix(), block.stems(), frames,
                           ProcessContext{transport, notes, plugin.poster()});
            clock += frames;
            blocks.fetch_add(1);
        }
    }
};

TEST(Threads, InstancesEndUpPlayingTheBeatOfTheirLastKey) {
    const BuildFunction build = [](const BeatRequest& request) {
        // Loops of 16 to 112 frames, so a longer block wraps around the beat several times: beat
        // 9999 gives 16 + 8 = 24.
        return test::synthetic_content(16 + static_cast<std::uint64_t>(request.beat_number % 97));
    };
    std::array<std::unique_ptr<Instance>, kInstances> instances;
    for (std::size_t i = 0; i < kInstances; ++i) {
        instances[i] = std::make_unique<Instance>(build);
        instances[i]->with_tempo = i % 2 == 1;
        instances[i]->plugin.activate(44100.0);
        instances[i]->plugin.reset();
    }
    for (auto& instance : instances) {
        // The reference is to an array element, which stays in place and is reset only after the
        // thread is joined.
        instance->audio = std::thread([&instance] { instance->run_audio(); });
    }

    // A host thread moves parameters (no lock) and re-initialises (under the lock); a second
    // one reads values and texts as a generic editor would.
    std::atomic<bool> host_done{false};
    std::thread viewer([&] {
        while (!host_done.load()) {
            for (auto& instance : instances) {
                const BeatParams& params = *instance->plugin.parameters();
                for (std::size_t p = 0; p < kParamCount; ++p) {
                    const Param& param = params.at(p);
                    (void)param.text(param.to_plain(param.normalized()));
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The fixed seed repeats the same host steps; how the threads interleave still varies.
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        Instance& instance = *instances[random() % kInstances];
        BeatParams& params = *instance.plugin.parameters();
        switch (random() % 6) {
            case 0:
                params.sound.set_normalized(static_cast<float>(random() % 1000) / 999.0f);
                break;
            case 1:
            case 2:
                params.beat.set_plain(static_cast<float>(1 + random() % 9999));
                break;
            case 3:
                params.stem_gain(random() % 4)
                    .set_plain(static_cast<float>(random() % 100) / 50.0f);
                break;
            case 4: {
                // The rate and the re-initialisation change under one lock, so no block is
                // processed with a transport rate that differs from the plug-in's.
                const std::lock_guard lock(instance.exclusive);
                instance.rate = random() % 2 == 0 ? 44100.0 : 48000.0;
                params.jump_smoothers();
                instance.plugin.initialize(instance.rate);
                instance.plugin.reset();
                break;
            }
            default:
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                break;
        }
    }
    host_done = true;
    viewer.join();

    // One deadline shared by all the instances, not 120 seconds for each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (auto& instance : instances) {
        const BeatParams& params = *instance->plugin.parameters();
        const std::int32_t sound = params.sound.plain_int();
        bool playing_last_key = false;
        BeatRequest wanted;
        while (!playing_last_key && std::chrono::steady_clock::now() < deadline) {
            {
                // Keeps the audio thread from swapping out the playing beat while its request is
                // compared.
                const std::lock_guard lock(instance->exclusive);
                wanted = BeatRequest{static_cast<std::uint64_t>(sound), params.beat.plain_int(),
                                     instance->with_tempo ? 120.0f : 0.0f,
                                     static_cast<float>(instance->rate)};
                const Beat* beat = instance->plugin.playing();
                playing_last_key = beat != nullptr && beat->request == wanted;
            }
            // Sleeps outside the lock, since the audio thread must get it to post the last key and
            // take over its beat.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(playing_last_key) << "beat " << wanted.beat_number;
        EXPECT_GT(instance->blocks.load(), 100u);
    }

    for (auto& instance : instances) {
        // Joined before the instances go: destroying a joinable thread would terminate the
        // program.
        instance->stop = true;
        instance->audio.join();
    }
    // Destroyed with builds possibly still queued.
    for (auto& instance : instances) instance->plugin.poster()(BeatRequest{0, 5, 0.0f, 1.0f});
    for (auto& instance : instances) instance.reset();
    // The worker stops with the last instance, even with requests still queued.
    EXPECT_FALSE(worker_running());
}

}  // namespace
}  // namespace daxen
