// The processor time an open window takes while nothing changes: the LV2 bundle's window over
// an instance (with and without a beat that has played and stopped), idled by the host's loop
// at a timer rate for some seconds. Reports the share of one core, as the process's CPU time
// per second of wall time. Needs an X server: run it under tests/gui/with_xvfb.sh.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lv2_ui_host.hpp"

namespace {

using namespace daxen;

constexpr double kSeconds = 3.0;

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wall_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Plays the first blocks of the beat and stops: the window then knows the beat's title and
// arrangement but nothing moves.
void play_and_stop(lv2test::Instance& dsp) {
    dsp.activate();
    dsp.free_wheel() = 1.0f;  // the first block waits for the beat
    dsp.begin_events();
    dsp.position(0, 1.0f, 120.0f);
    dsp.run(512);
    dsp.begin_events();
    dsp.position(512, 0.0f, 120.0f);
    dsp.run(512);
    dsp.free_wheel() = 0.0f;
}

// Arguments: the host's timer rate in Hz, and whether a beat has played.
void BM_IdleWindow(benchmark::State& state) {
    const int rate = int(state.range(0));
    lv2test::World world;
    testing::UiLibrary library(world);
    lv2test::Instance dsp(world, 48000.0);
    if (state.range(1) != 0) play_and_stop(dsp);
    testing::UiHost host(world, library);
    if (library.descriptor == nullptr || !host.open(dsp)) {
        state.SkipWithError("the window did not open (no X server? run under with_xvfb.sh)");
        return;
    }
    for (int i = 0; i < 10; ++i) host.idle();  // first paint and the expose it brings

    const long period_ns = 1000000000L / rate;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu_start = process_cpu_seconds();
        const double wall_start = wall_seconds();
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const int ticks = int(kSeconds * rate);
        for (int i = 0; i < ticks; ++i) {
            next.tv_nsec += period_ns;
            if (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            host.idle();
        }
        cpu += process_cpu_seconds() - cpu_start;
        wall += wall_seconds() - wall_start;
    }
    state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["cpu_us_per_tick"] = 1e6 * cpu / (kSeconds * rate * double(state.iterations()));
}
BENCHMARK(BM_IdleWindow)
    ->ArgsProduct({{30, 60}, {0, 1}})
    ->ArgNames({"hz", "played"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("window_idle_bench needs an X server: run it under tests/gui/with_xvfb.sh\n");
        return 0;
    }
    // Favourites go to a scratch folder, not the user's.
    const auto config = std::filesystem::temp_directory_path() / "daxen-window-idle-bench";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(config);
    return 0;
}
