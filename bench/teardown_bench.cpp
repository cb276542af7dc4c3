// Benchmark of destroying the last instance while its build runs, through the CLAP bundle:
// the time the host's main thread spends in destroy, at several sample rates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "clap_host.hpp"

namespace {

using daxen::testing::EventList;
using daxen::testing::Instance;
using daxen::testing::LoadedBundle;
using daxen::testing::Outputs;

// Destroys the instance as the iteration's timed part, keeping the worst time seen.
void time_destroy(std::unique_ptr<Instance>& instance, benchmark::State& state, double& worst) {
    const auto start = std::chrono::steady_clock::now();
    instance.reset();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
}

// Each iteration: an instance activates, posts its first build with one block, lets the
// build run for a while (longer each iteration, so that destruction meets every phase of the
// build), and is destroyed; only the destruction is timed. "worst_ms" is the longest one.
void BM_DestroyDuringBuild(benchmark::State& state) {
    static LoadedBundle bundle;
    const auto rate = static_cast<double>(state.range(0));
    double worst = 0.0;
    int iteration = 0;
    for (auto _ : state) {
        auto instance = std::make_unique<Instance>(bundle);
        instance->activate(rate, 512);
        Outputs outputs(512);
        instance->process(outputs, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 97 * (iteration++ % 16)));
        time_destroy(instance, state, worst);
    }
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_DestroyDuringBuild)
    ->Arg(44100)
    ->Arg(192000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(16);

// Processes blocks with the transport playing until the instance sounds: its beat has been
// built and taken over.
void play_until_sounding(Instance& instance, double rate) {
    Outputs outputs(512);
    const auto transport = daxen::testing::playing_transport(0, rate);
    for (;;) {
        instance.process(outputs, 512, nullptr, &transport);
        for (std::uint32_t f = 0; f < 512; ++f) {
            if (outputs.at(0, 0, f) != 0.0f) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Each iteration: an instance plays its first beat, is given another Beat number, and is
// destroyed while that beat builds, so destruction releases the playing beat and the
// unfinished build both. The wait before destruction grows over the first 0.4 s of the build.
void BM_DestroyDuringRebuild(benchmark::State& state) {
    static LoadedBundle bundle;
    const auto rate = static_cast<double>(state.range(0));
    double worst = 0.0;
    int iteration = 0;
    for (auto _ : state) {
        auto instance = std::make_unique<Instance>(bundle);
        instance->activate(rate, 512);
        play_until_sounding(*instance, rate);
        EventList change;
        change.param(0, daxen::testing::kBeatId, 2.0 + iteration % 16);
        Outputs outputs(512);
        instance->process(outputs, 512, &change);
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 25 * (iteration++ % 16)));
        time_destroy(instance, state, worst);
    }
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_DestroyDuringRebuild)
    ->Arg(44100)
    ->Arg(192000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(16);

}  // namespace

BENCHMARK_MAIN();
