// Each stem kernel on every dispatch target this processor runs, over a second of stereo
// music-like values at 48000 Hz; the items per second are values (or frames) per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "simd/stem_kernels.hpp"

namespace daxen {
namespace {

// Registration comes first: each_target and each_target_and turn the list of runnable targets into
// benchmark arguments, and kernels_of turns the first argument back into that target's kernels.
// The benchmarks then build their input ahead of the timed loop, mostly with music, whose fixed
// seeds give all targets the same values. BM_Saturate and BM_Sine also refill their buffer on each
// pass with the timer stopped, while the others keep running over the same buffers.
constexpr std::size_t kFrames = 48000;

// Two detuned tones and a little noise near full scale, with a silent stretch a tenth long.
std::vector<float> music(std::uint32_t seed) {
    std::vector<float> v(2 * kFrames);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < v.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits times 2^-24 lie in [0, 1), so noise lies in [-0.5, 0.5) and the sum
        // stays within 0.6 + 0.3 + 0.05 = 0.95.
        const double noise = static_cast<double>(state >> 8) * 0x1p-24 - 0.5;
        // i / 2 is the frame number, so left and right share their tones and differ in the noise.
        const double t = static_cast<double>(i / 2) / 48000.0;
        const double tone = 0.6 * std::sin(2.0 * 3.14159265358979 * 110.0 * t) +
                            0.3 * std::sin(2.0 * 3.14159265358979 * 331.5 * t);
        // The first 9600 of the 96000 values are silent, which is 0.1 s of stereo.
        v[i] = i < v.size() / 10 ? 0.0f : static_cast<float>(tone + 0.1 * noise);
    }
    return v;
}

const StemKernels& kernels_of(benchmark::State& state) {
    // The index stays in range because registration counted the same list; the dereference relies
    // on a runnable target having kernels.
    return *stem_kernels_for(runnable_targets()[static_cast<std::size_t>(state.range(0))]);
}

void BM_Saturate(benchmark::State& state) {
    const StemKernels& k = kernels_of(state);
    const std::vector<float> x = music(1);
    std::vector<float> y = x;
    for (auto _ : state) {
        state.PauseTiming();
        // The kernel works in place, so without this refill the second pass would saturate values
        // that are already saturated.
        y = x;
        state.ResumeTiming();
        k.saturate(y.data(), y.size(), 1.8f, 0.9f);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}

void BM_Sine(benchmark::State& state) {
    const StemKernels& k = kernels_of(state);
    std::vector<float> phase(kFrames);
    std::vector<float> amp(kFrames, 0.7f);
    for (std::size_t i = 0; i < kFrames; ++i) {
        // Phase is in cycles, wrapped to [0, 1): at 55 Hz it wraps about every 873 frames.
        phase[i] = static_cast<float>(std::fmod(static_cast<double>(i) * 55.0 / 48000.0, 1.0));
    }
    std::vector<float> y = phase;
    for (auto _ : state) {
        state.PauseTiming();
        y = phase;
        state.ResumeTiming();
        k.sine(y.data(), amp.data(), y.size(), 6.2831855f, 1.2f);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}

void BM_FilterBank(benchmark::State& state) {
    const StemKernels& k = kernels_of(state);
    std::array<std::vector<float>, 4> buffers;
    StemFilterBank bank;
    for (std::size_t b = 0; b < 4; ++b) {
        buffers[b] = music(7 + static_cast<std::uint32_t>(b));
        bank.data[b] = buffers[b].data();
        for (std::size_t c = 0; c < 2; ++c) {
            bank.g_low[2 * b + c] = 0.01f + 0.003f * static_cast<float>(b);
            bank.g_high[2 * b + c] = 0.6f;
            // The two conditions give the four buffers all four combinations of low and high: both
            // -1, high alone, low alone, neither.
            bank.low[2 * b + c] = b % 2 == 0 ? -1 : 0;
            bank.high[2 * b + c] = b < 2 ? -1 : 0;
        }
    }
    for (auto _ : state) {
        k.filter_bank(bank, 0, kFrames);
        benchmark::DoNotOptimize(bank.s3.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}

void BM_SquareSums(benchmark::State& state) {
    const StemKernels& k = kernels_of(state);
    constexpr std::size_t kBlock = 8820;
    const std::size_t blocks = static_cast<std::size_t>(state.range(1));
    std::vector<float> x = music(3);
    // 4 blocks cut the 96000 values to 35280; 16 blocks need 141120, so the last 45120 are filled
    // with 0.25.
    x.resize(blocks * kBlock, 0.25f);
    std::vector<double> sums(blocks);
    for (auto _ : state) {
        k.square_sums(x.data(), kBlock, blocks, sums.data());
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}

// The streaming kernels: scale, duck, widen, the subnormal flush and the summed peak.
void BM_Streaming(benchmark::State& state) {
    const StemKernels& k = kernels_of(state);
    std::vector<float> x = music(5);
    const std::vector<float> envelope(kFrames, 0.8f);
    const std::vector<float> b = music(6);
    float peak = 0.0f;
    for (auto _ : state) {
        switch (state.range(1)) {
            case 0:
                k.scale(x.data(), x.size(), 1.0001f);
                break;
            case 1:
                k.duck(x.data(), envelope.data(), kFrames);
                break;
            case 2:
                k.widen(x.data(), kFrames, 1.0f);
                break;
            case 3:
                k.flush_subnormals(x.data(), x.size());
                break;
            default:
                // Two buffers stand in for four inputs, and the previous peak is passed back in.
                peak = k.sum_peak(x.data(), b.data(), x.data(), b.data(), x.size(), peak);
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(peak);
    }
    // Duck and widen take a frame count but cover the same 96000 values, so the five rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}

void each_target(benchmark::internal::Benchmark* b) {
    // This runs while the benchmarks are registered, before main, so runnable_targets must already
    // work then.
    for (std::size_t t = 0; t < runnable_targets().size(); ++t) {
        b->Arg(static_cast<std::int64_t>(t));
    }
}

void each_target_and(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> v) {
    for (std::size_t t = 0; t < runnable_targets().size(); ++t) {
        for (const std::int64_t second : v) b->Args({static_cast<std::int64_t>(t), second});
    }
}

BENCHMARK(BM_Saturate)->Apply(each_target);
BENCHMARK(BM_Sine)->Apply(each_target);
BENCHMARK(BM_FilterBank)->Apply(each_target);
// Apply passes just the benchmark, so a lambda supplies the second arguments, here the block
// counts.
BENCHMARK(BM_SquareSums)->Apply([](auto* b) { each_target_and(b, {4, 16}); });
BENCHMARK(BM_Streaming)->Apply([](auto* b) { each_target_and(b, {0, 1, 2, 3, 4}); });

}  // namespace
}  // namespace daxen
