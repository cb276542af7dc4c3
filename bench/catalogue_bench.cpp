// Searching all 69,993 beats on one core: every title, and a typical filtered search.
#include <benchmark/benchmark.h>

#include "catalogue.hpp"

namespace {

using namespace daxen::cli;

// No filter: every beat is planned and its whole title built.
void BM_WholeCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        const auto titles = search_catalogue(CatalogueQuery{});
        benchmark::DoNotOptimize(titles.data());
    }
    state.SetItemsProcessed(state.iterations() * 69993);
}
BENCHMARK(BM_WholeCatalogue)->Unit(benchmark::kMillisecond);

// Key, tempo range and chord over every sound and number; only matches get titles.
void BM_FilteredSearch(benchmark::State& state) {
    CatalogueQuery query;
    query.key_tonics = {7};
    query.tempo = TempoRange{85.0f, 95.0f};
    query.chords = {"Ebmaj7"};
    for (auto _ : state) {
        const auto titles = search_catalogue(query);
        benchmark::DoNotOptimize(titles.data());
    }
    state.SetItemsProcessed(state.iterations() * 69993);
}
BENCHMARK(BM_FilteredSearch)->Unit(benchmark::kMillisecond);

// At a host tempo every beat shares its tempo and loop length.
void BM_WholeCatalogueAtHostTempo(benchmark::State& state) {
    CatalogueQuery query;
    query.host_tempo = 120.0f;
    for (auto _ : state) {
        const auto titles = search_catalogue(query);
        benchmark::DoNotOptimize(titles.data());
    }
    state.SetItemsProcessed(state.iterations() * 69993);
}
BENCHMARK(BM_WholeCatalogueAtHostTempo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
