// Raised surfaces at any width: a page holding one raised surface as wide as the window and
// 1,880 px tall (the bulk preview's size at a window width of 2000 px were pages not kept to a
// column), offscreen, scrolled from top to end and back in steps of 120 px, each step until its
// paint is done.
//
//   BM_ScrollRaisedSurface/<width>   in a window of <width> x 1440
//
// Counters: `longest_step_work_ms`, the longest step on the event thread's own processor clock
// (which a busy machine does not inflate), `longest_step_wall_ms` the same on the wall clock,
// `steps`, and `surface_mpx`, the surface's area in millions of pixels.
//
// Target: `longest_step_work_ms` under 16 ms at every width: a shadow costs the same whatever
// the size of its surface.

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "screen_bench_support.h"
#include "ui/design_system/app_surface.h"

namespace ferrolin {
namespace {

constexpr int kScrollStep = 120;
constexpr int kSurfaceHeight = 1880;

void BM_ScrollRaisedSurface(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    bench::LongestScrollStep scrolled;
    double area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QScrollArea page;
        page.setWidgetResizable(true);
        page.setFrameShape(QFrame::NoFrame);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(5, 16, 5, 300);
        auto* body = new QWidget;
        body->setFixedHeight(kSurfaceHeight);
        auto* surface = new AppSurface(body, {.variant = AppSurfaceVariant::raised, .padding = {0, 0, 0, 0}});
        layout->addWidget(surface);
        page.setWidget(column);
        page.resize(width, 1440);
        page.show();
        bench::runFor(std::chrono::milliseconds(200));
        area = surface->width() * static_cast<double>(surface->height()) / 1e6;
        state.ResumeTiming();
        scrolled = bench::scrollThrough(page, kScrollStep);
    }
    bench::countScrollSteps(state, scrolled);
    state.counters["surface_mpx"] = area;
}
BENCHMARK(BM_ScrollRaisedSurface)
    ->Arg(1300)
    ->Arg(2000)
    ->Arg(2560)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::bench::runScreenBenchmarks(argc, argv);
}
