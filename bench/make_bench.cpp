// Time and peak heap of one `make` per style and sample rate, on the embedded bank.
//
// Counters: ms per build, real-time factor (loop seconds / build seconds), loop seconds, and
// the peak heap a build holds (tracked by the allocation hooks below, measured from the start
// of the build, so the bank decoded beforehand does not count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>

#include "compose/composition.hpp"
#include "compose/styles.hpp"
#include "lib.hpp"
#include "pool/thread_pool.hpp"
#include "render/finish_stems.hpp"
#include "render/score_render.hpp"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(std::size_t size) {
    const std::size_t live = g_live.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

// Each block carries its size in front so that delete can subtract it.
void* operator new(std::size_t size) {
    constexpr std::size_t kHeader = alignof(std::max_align_t);
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (p == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = size;
    note_alloc(size);
    return p + kHeader;
}
void operator delete(void* ptr) noexcept {
    if (ptr == nullptr) return;
    constexpr std::size_t kHeader = alignof(std::max_align_t);
    auto* p = static_cast<unsigned char*>(ptr) - kHeader;
    g_live.fetch_sub(*reinterpret_cast<std::size_t*>(p));
    std::free(p);
}
void operator delete(void* ptr, std::size_t) noexcept {
    operator delete(ptr);
}

namespace {

// With `reuse`, builds one after another as the plug-in does: each build takes its buffers
// from a store that the previous beat's stems were given back to. The peak heap counts the
// storage taken from the store as the build's own.
void BM_Make(benchmark::State& state) {
    const auto sound = static_cast<std::uint64_t>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    const bool reuse = state.range(3) != 0;
    daxen::BufferStore store;
    daxen::MakeSettings settings{static_cast<unsigned>(state.range(2))};
    if (reuse) settings.buffers = &store;
    const daxen::Bank& bank = daxen::shared_bank();
    state.SetLabel(std::string(daxen::styles[sound].display_name));

    double loop_seconds = 0.0;
    double build_seconds = 0.0;
    std::size_t peak_bytes = 0;
    if (reuse) {
        // The store as the plug-in's holds it after its first build.
        store.give(daxen::make(bank, sound, 1, std::nullopt, rate, settings).stems);
    }
    for (auto _ : state) {
        const std::size_t before = g_live.load() - store.bytes();
        g_peak.store(g_live.load());
        const auto start = std::chrono::steady_clock::now();
        daxen::MakeOutput out = daxen::make(bank, sound, 1, std::nullopt, rate, settings);
        build_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak_bytes = std::max(peak_bytes, g_peak.load() - before);
        loop_seconds = static_cast<double>(out.frames) / static_cast<double>(rate);
        benchmark::DoNotOptimize(out.stems[0].data());
        state.PauseTiming();
        if (reuse) store.give(std::move(out.stems));
        out = daxen::MakeOutput{};
        state.ResumeTiming();
    }
    const double per_build = build_seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_build"] = 1000.0 * per_build;
    state.counters["realtime_factor"] = loop_seconds / per_build;
    state.counters["loop_s"] = loop_seconds;
    state.counters["peak_MiB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

// The same build split into its phases, to show where the time goes, on one thread and on the
// plug-in's count: composing the score, the Mixer's buffers, the voices, and the rest (reverb
// return and stem chain).
void BM_MakePhases(benchmark::State& state) {
    const auto sound = static_cast<std::uint64_t>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    const daxen::Parallel parallel{static_cast<unsigned>(state.range(2))};
    const daxen::Bank& bank = daxen::shared_bank();
    state.SetLabel(std::string(daxen::styles[sound].display_name));

    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    double compose_ms = 0.0, buffers_ms = 0.0, voices_ms = 0.0, finish_ms = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const daxen::ComposedBeat beat = daxen::compose_beat(bank, sound, 1, std::nullopt, rate);
        const daxen::Score& score = beat.score;
        const auto t1 = Clock::now();
        daxen::Mixer m(bank, score.frames, score.sample_rate, parallel);
        const auto t2 = Clock::now();
        daxen::render_voices(m, score.events, parallel);
        const auto t3 = Clock::now();
        daxen::finish_stems(m, score.style_id, score.stereo_width, score.kick_frames, parallel);
        const auto t4 = Clock::now();
        benchmark::DoNotOptimize(m.stems[0].data());
        compose_ms += ms(t1 - t0);
        buffers_ms += ms(t2 - t1);
        voices_ms += ms(t3 - t2);
        finish_ms += ms(t4 - t3);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["compose_ms"] = compose_ms / n;
    state.counters["buffers_ms"] = buffers_ms / n;  // allocating and zeroing the Mixer's buffers
    state.counters["voices_ms"] = voices_ms / n;
    state.counters["finish_ms"] = finish_ms / n;  // reverb return and stem chain
}

// Every style at three rates on one thread; at 48000 Hz also on 2, 4 and the plug-in's count.
// Each reusing buffers as the plug-in does; at 48000 Hz also in fresh storage, as a first build.
void StylesRatesThreads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"sound", "rate", "threads", "reuse"});
    const auto plugin_threads = static_cast<std::int64_t>(daxen::default_build_threads());
    for (std::int64_t sound = 0; sound < 7; ++sound) {
        for (const std::int64_t reuse : {1, 0}) {
            for (const std::int64_t rate : {44100, 48000, 96000}) {
                if (reuse != 0 || rate == 48000) b->Args({sound, rate, 1, reuse});
            }
            for (const std::int64_t threads : {std::int64_t{2}, std::int64_t{4}, plugin_threads}) {
                b->Args({sound, 48000, threads, reuse});
            }
        }
    }
}

BENCHMARK(BM_Make)->Apply(StylesRatesThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakePhases)
    ->ArgNames({"sound", "rate", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6},
                   {48000},
                   {1, 2, static_cast<std::int64_t>(daxen::default_build_threads())}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
