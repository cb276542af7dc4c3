// The cost of one full redraw of the window, at scale 1 and 2, into an image surface.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>

#include "gui/layout.hpp"
#include "gui/painter.hpp"
#include "view_fixtures.hpp"

namespace {

void BM_FullRedraw(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100.0;
    const daxen::gui::Typeface typeface;
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, int(std::lround(daxen::gui::kBaseWidth * scale)),
        int(std::lround(daxen::gui::kBaseHeight * scale)));
    daxen::gui::ViewState view = daxen::gui::testing::playing_view();
    for (auto _ : state) {
        view.playhead = std::fmod(view.playhead + 0.01, 24.0);  // a frame of playback
        cairo_t* cr = cairo_create(surface);
        daxen::gui::paint(cr, view, scale, typeface);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
