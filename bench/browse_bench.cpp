// Browsing beats: an instance plays in real time at 48000 Hz while Beat number changes four
// times a second for five seconds; reports the time from the last change until its beat plays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "beat_plugin.hpp"
#include "bench_instance.hpp"
#include "engine_build.hpp"

namespace daxen {
namespace {

constexpr double kRate = 48000.0;
using bench::kBlock;
using bench::Outputs;

void BM_BrowseBeats(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto changes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BeatPlugin plugin(engine_build);
        bench::start(plugin, kRate);
        Outputs out;
        Transport transport;
        transport.sample_rate = static_cast<float>(kRate);
        transport.playing = true;
        transport.tempo = 120.0;
        const ProcessContext context{transport, {}, plugin.poster()};
        const auto block_time = std::chrono::duration<double>(kBlock / kRate);
        std::uint64_t blocks = 0;
        const Clock::time_point start = Clock::now();
        // One block of audio each block_time, like a host's audio thread.
        const auto play_block = [&] {
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(block_time * blocks));
            plugin.process(out.mix(), out.stems, kBlock, context);
            ++blocks;
        };
        // The first beat, which also decodes the bank, is not part of the measurement.
        while (plugin.playing() == nullptr) play_block();

        const auto change_every = std::chrono::milliseconds(250);
        Clock::time_point last_change;
        for (int change = 1; change <= changes; ++change) {
            const Clock::time_point due = Clock::now() + change_every;
            plugin.parameters()->beat.set_plain(static_cast<float>(1 + change));
            last_change = Clock::now();
            if (change == changes) break;
            while (Clock::now() < due) play_block();
        }
        const auto wanted = static_cast<std::int32_t>(1 + changes);
        while (plugin.playing() == nullptr || plugin.playing()->request.beat_number != wanted) {
            play_block();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - last_change).count();
        state.SetIterationTime(seconds);
        state.counters["last_change_to_playing_s"] = seconds;
    }
}
// 20 changes: four a second for five seconds.
BENCHMARK(BM_BrowseBeats)->Arg(20)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace daxen

BENCHMARK_MAIN();
