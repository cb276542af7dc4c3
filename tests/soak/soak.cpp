// The soak run: several instances of the plug-in object with the real build play for minutes
// of simulated audio at several sample rates, while a host thread automates every parameter
// at a high rate and loads states. Reports per instance the blocks, posts, builds, take-overs
// and worst block time, fails on any block in which the audio thread waited or allocated,
// and checks that every instance ends up playing the beat of its last key.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio_thread_watch.hpp"
#include "beat_plugin.hpp"
#include "block_key.hpp"
#include "engine_build.hpp"
#include "state/state_document.hpp"
#include "stop_check.hpp"

namespace daxen::soak {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 300.0;  // simulated audio per instance
    double speed = 10.0;     // simulated seconds per wall-clock second, at most
    std::vector<double> rates{22050.0, 44100.0, 48000.0, 96000.0};
    double key_every = 2.0;    // wall seconds between key changes (sound or beat number)
    double state_every = 3.0;  // wall seconds between state loads
};

// One instance, its audio thread's figures and its own share of the worker.
struct Player {
    explicit Player(double r)
        : rate(r), plugin(std::make_unique<BeatPlugin>([this](const BeatRequest& request) {
              try {
                  BeatContent content = engine_build(request);
                  builds.fetch_add(1);
                  return content;
              } catch (const BuildStopped&) {
                  stopped_builds.fetch_add(1);  // superseded by a newer key of its own
                  throw;
              } catch (...) {
                  failed_builds.fetch_add(1);
                  throw;
              }
          })) {}

    const double rate;
    std::atomic<std::uint64_t> builds{0};
    std::atomic<std::uint64_t> stopped_builds{0};
    std::atomic<std::uint64_t> failed_builds{0};
    std::unique_ptr<BeatPlugin> plugin;  // made last: its worker share uses the counters

    // Audio thread.
    std::uint64_t blocks = 0;
    std::uint64_t frames = 0;
    std::uint64_t posts = 0;
    std::uint64_t refused_posts = 0;
    std::uint64_t take_overs = 0;
    std::uint64_t bad_blocks = 0;
    double worst_block_us = 0.0;
    bool ends_on_last_key = false;
};

// Counts the render loop's posts on their way to the worker.
struct CountingPoster {
    BeatPoster inner;
    Player* player;
    static bool post(void* context, const BeatRequest& request) noexcept {
        auto* self = static_cast<CountingPoster*>(context);
        ++self->player->posts;
        const bool accepted = self->inner(request);
        if (!accepted) ++self->player->refused_posts;
        return accepted;
    }
};

// Plays blocks of varying size, paced to at most `speed` times real time, until the main
// phase is over and the instance plays the beat of its parameters' key.
void play(Player& player, const Options& options, const std::atomic<bool>& host_done,
          std::atomic<int>& finished_main_phase) {
    constexpr std::uint32_t kMaxBlock = 2048;
    std::vector<float> left(kMaxBlock);
    std::vector<float> right(kMaxBlock);
    std::array<std::vector<float>, 8> stem_storage;
    for (auto& s : stem_storage) s.assign(kMaxBlock, 0.0f);
    std::array<float*, 2> mix_channels{left.data(), right.data()};
    std::array<std::array<float*, 2>, 4> stem_channels{};
    std::array<AudioBus, 4> stems{};
    for (std::size_t k = 0; k < 4; ++k) {
        stem_channels[k] = {stem_storage[2 * k].data(), stem_storage[2 * k + 1].data()};
        stems[k] = AudioBus{stem_channels[k].data(), 2};
    }
    CountingPoster poster{player.plugin->poster(), &player};
    BeatPlugin& plugin = *player.plugin;
    plugin.activate(player.rate);
    plugin.reset();

    Transport transport;
    transport.playing = true;
    transport.sample_rate = static_cast<float>(player.rate);
    const auto main_frames = static_cast<std::uint64_t>(options.seconds * player.rate);
    const auto start = Clock::now();
    const Beat* playing = nullptr;
    bool main_phase = true;
    const auto give_up = [&] { return Clock::now() - start > std::chrono::minutes(30); };
    for (std::uint32_t block = 0; !give_up(); ++block) {
        const std::uint32_t frames =
            std::array<std::uint32_t, 6>{64, 128, 256, 512, 1024, 2048}[block % 6];
        transport.position_samples = static_cast<std::int64_t>(player.frames);
        const ProcessContext context{transport, {}, BeatPoster{&CountingPoster::post, &poster}};

        const Watched before = watched();
        enter_block();
        const auto t0 = Clock::now();
        plugin.process(AudioBus{mix_channels.data(), 2}, stems, frames, context);
        const auto t1 = Clock::now();
        leave_block();
        const Watched after = watched();

        if (after.allocations != before.allocations || after.waits != before.waits) {
            ++player.bad_blocks;
        }
        player.worst_block_us = std::max(
            player.worst_block_us, std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++player.blocks;
        player.frames += frames;
        if (plugin.playing() != playing) {
            playing = plugin.playing();
            if (playing != nullptr) ++player.take_overs;
        }

        if (main_phase && player.frames >= main_frames) {
            main_phase = false;
            finished_main_phase.fetch_add(1);
        }
        if (!main_phase && host_done.load()) {
            const BeatRequest key = build_key(*plugin.parameters(), transport, plugin.rate());
            if (playing != nullptr && playing->request == key) {
                player.ends_on_last_key = true;
                break;
            }
        }
        // Pacing: simulated time runs at most `speed` times faster than the clock.
        const double simulated = static_cast<double>(player.frames) / player.rate;
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(simulated / options.speed));
        std::this_thread::sleep_until(due);
    }
}

// Automates every gain of every instance at a high rate, changes keys and loads states, until
// every audio thread has finished its main phase.
void automate(std::vector<std::unique_ptr<Player>>& players, const Options& options,
              const std::atomic<int>& finished_main_phase, std::uint64_t& changes,
              std::uint64_t& key_changes, std::uint64_t& state_loads) {
    std::mt19937 random(20261221);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto next_key = Clock::now();
    auto next_state = Clock::now() + std::chrono::milliseconds(500);
    const auto every = [](double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    while (finished_main_phase.load() < static_cast<int>(players.size())) {
        for (auto& player : players) {
            BeatParams& params = *player->plugin->parameters();
            for (std::size_t k = 0; k < 4; ++k) params.stem_gain(k).set_normalized(unit(random));
            changes += 4;
        }
        const auto now = Clock::now();
        if (now >= next_key) {
            BeatParams& params = *players[random() % players.size()]->plugin->parameters();
            if (random() % 2 == 0) {
                params.sound.set_plain(static_cast<float>(random() % 7));
            } else {
                params.beat.set_plain(static_cast<float>(1 + random() % 9999));
            }
            ++key_changes;
            next_key = now + every(options.key_every);
        }
        if (now >= next_state) {
            // A state saved from one instance, loaded into another, as a host's preset would.
            BeatParams& from = *players[random() % players.size()]->plugin->parameters();
            BeatParams& into = *players[random() % players.size()]->plugin->parameters();
            const std::string document = state::write_state_document(from);
            if (const auto values = state::read_state_document(document, into)) {
                for (const auto& value : *values) into.at(value.index).set_plain(value.plain);
            }
            ++state_loads;
            next_state = now + every(options.state_every);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "soak: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return std::strtod(argv[++i], nullptr);
        };
        if (arg == "--short") {
            options.seconds = 40.0;
            options.speed = 4.0;
            options.rates = {22050.0, 44100.0, 48000.0};
            options.key_every = 0.7;
            options.state_every = 0.9;
        } else if (arg == "--minutes") {
            options.seconds = 60.0 * value();
        } else if (arg == "--speed") {
            options.speed = value();
        } else {
            std::fprintf(stderr,
                         "usage: soak [--short] [--minutes M] [--speed S]\n"
                         "  --short      40 s of audio per instance at 22050, 44100 and 48000 Hz\n"
                         "  --minutes M  simulated minutes per instance (default 5)\n"
                         "  --speed S    at most S simulated seconds per second (default 10)\n");
            std::exit(2);
        }
    }
    return options;
}

}  // namespace
}  // namespace daxen::soak

int main(int argc, char** argv) {
    using namespace daxen::soak;
    const Options options = parse(argc, argv);
    std::vector<std::unique_ptr<Player>> players;
    for (const double rate : options.rates) players.push_back(std::make_unique<Player>(rate));

    std::atomic<bool> host_done{false};
    std::atomic<int> finished_main_phase{0};
    std::uint64_t changes = 0;
    std::uint64_t key_changes = 0;
    std::uint64_t state_loads = 0;
    const auto start = Clock::now();
    std::vector<std::thread> audio;
    for (auto& player : players) {
        audio.emplace_back(
            [&, p = player.get()] { play(*p, options, host_done, finished_main_phase); });
    }
    automate(players, options, finished_main_phase, changes, key_changes, state_loads);
    host_done = true;
    for (auto& thread : audio) thread.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf(
        "soak: %.0f s of audio per instance, %.1f s wall; host: %llu gain changes, "
        "%llu key changes, %llu state loads\n",
        options.seconds, wall, static_cast<unsigned long long>(changes),
        static_cast<unsigned long long>(key_changes), static_cast<unsigned long long>(state_loads));
    std::printf("%9s %9s %9s %7s %7s %7s %7s %8s %10s %6s %8s\n", "rate", "blocks", "audio s",
                "posts", "refused", "builds", "stopped", "takeover", "worst us", "bad", "last key");
    int failed = 0;
    for (const auto& p : players) {
        std::printf(
            "%9.0f %9llu %9.1f %7llu %7llu %7llu %7llu %8llu %10.1f %6llu %8s\n", p->rate,
            static_cast<unsigned long long>(p->blocks), static_cast<double>(p->frames) / p->rate,
            static_cast<unsigned long long>(p->posts),
            static_cast<unsigned long long>(p->refused_posts),
            static_cast<unsigned long long>(p->builds.load()),
            static_cast<unsigned long long>(p->stopped_builds.load()),
            static_cast<unsigned long long>(p->take_overs), p->worst_block_us,
            static_cast<unsigned long long>(p->bad_blocks), p->ends_on_last_key ? "yes" : "NO");
        if (p->bad_blocks != 0 || !p->ends_on_last_key || p->failed_builds.load() != 0) ++failed;
    }
    std::printf("%d passed, %d failed\n", static_cast<int>(players.size()) - failed, failed);
    return failed == 0 ? 0 : 1;
}
