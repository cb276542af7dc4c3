// Decoding the embedded sample stream, in samples per second.
#include <benchmark/benchmark.h>

#include "pack.hpp"
#include "shared_bank.hpp"

namespace {

// Times one unpack of the whole embedded stream per iteration, including allocating and freeing
// the decoded vector, since that vector lives inside the loop body.
void BM_UnpackEmbedded(benchmark::State& state) {
    const std::span<const std::uint8_t> packed = daxen::embedded_packed();
    std::size_t samples = 0;
    for (auto _ : state) {
        const std::vector<float> decoded = daxen::unpack(packed);
        samples = decoded.size();
        benchmark::DoNotOptimize(decoded.data());
    }
    // The same stream is decoded in each iteration, so the last sample count holds for them all.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.size()));
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["packed_bytes"] = static_cast<double>(packed.size());
}
BENCHMARK(BM_UnpackEmbedded)->Unit(benchmark::kMillisecond);

}  // namespace
