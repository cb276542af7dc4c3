// Render loop speed while a beat plays, in nanoseconds per frame, next to memcpy of its input.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "beat_plugin.hpp"
#include "bench_instance.hpp"

namespace daxen {
namespace {

using bench::kBlock;
using bench::Outputs;

// A loop with every sample distinct, so nothing can be folded away.
std::unique_ptr<Beat> synthetic_beat(const BeatRequest& request, std::uint64_t frames) {
    BeatStems stems;
    for (std::size_t k = 0; k < stems.size(); ++k) {
        stems[k].resize(2 * frames);
        for (std::size_t i = 0; i < stems[k].size(); ++i) {
            stems[k][i] = static_cast<float>((i * (k + 3)) % 1999) * 0.0001f - 0.1f;
        }
    }
    return std::make_unique<Beat>(std::move(stems), request, frames);
}

// range(0): loop length in frames. 2116800 is a 24-bar loop at 120 BPM and 44100 Hz
// (68 MB of stems, streamed from memory); 4096 stays in cache.
void BM_Process(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    BeatPlugin plugin{BuildFunction{}};
    bench::start(plugin, 44100.0);
    Outputs out;
    const NoteEvent on{NoteEventKind::note_on, 0, 0, 60, 1.0f};
    Transport transport;
    const ProcessContext first{transport, std::span<const NoteEvent>(&on, 1), {}};
    plugin.process(out.mix(), out.stems, 0, first);
    {
        const std::lock_guard lock(plugin.hand_over_slot()->mutex);
        plugin.hand_over_slot()->beat = synthetic_beat(plugin.last_requested(), frames);
    }
    const ProcessContext context{transport, {}, {}};
    for (int i = 0; i < 4; ++i) plugin.process(out.mix(), out.stems, kBlock, context);
    if (plugin.playing() == nullptr || plugin.fade_level() != 1.0f) {
        state.SkipWithError("beat not playing");
        return;
    }
    for (auto _ : state) {
        plugin.process(out.mix(), out.stems, kBlock, context);
        benchmark::DoNotOptimize(out.channels[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The bytes process reads per block (a block of each of the four stems, walking through the
// loop) copied with memcpy into four block buffers.
void BM_Memcpy(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    const auto beat = synthetic_beat(BeatRequest{}, frames);
    std::array<std::vector<float>, 4> out;
    for (auto& o : out) o.assign(2 * kBlock, 0.0f);
    std::uint64_t position = 0;
    for (auto _ : state) {
        if (position + kBlock > frames) position = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::memcpy(out[k].data(), beat->stems[k].data() + 2 * position,
                        2 * kBlock * sizeof(float));
        }
        position += kBlock;
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Process)->Arg(2116800)->Arg(4096);
BENCHMARK(BM_Memcpy)->Arg(2116800)->Arg(4096);

}  // namespace
}  // namespace daxen

BENCHMARK_MAIN();
