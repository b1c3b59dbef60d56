// The onboarding screen left open: its first page, whose demonstration plays once and then stands
// still, offscreen in an active window of 900 x 760 over fake stores.
//
//   BM_OnboardingIdle      the window after the demonstration has finished its pass, nobody
//                          touching it, for a second of wall-clock time per iteration
//   BM_OnboardingPlaying   the same window while the demonstration plays its pass
//   BM_OnboardingInactive  the window while another window has the keyboard, the pass begun
//
// Each measures once the page's own entrance has ended.
//
// Counters: `cpu_percent`, the process's processor time over the wall-clock time (all threads: the
// event thread and Qt's own), `wakeups_per_s`, the timer events the event thread delivered per
// second, and `paints_per_s`, the paints of any widget per second (one frame of the demonstration
// repaints the few widgets it lies over); inactive also `demo_moving` and `window_active`, 0 or 1.
//
// Targets: idle and inactive, `cpu_percent` under 2 and no paint; playing, `wakeups_per_s` about
// the demonstration's 25 frames a second. Seen (Debug, offscreen, a loaded machine): idle 0.2 %,
// inactive 0.4 %, playing 15 % at 26 wakeups a second.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <ctime>
#include <memory>

#include <benchmark/benchmark.h>

#include "screen_bench_support.h"
#include "ui/design_system/navigator.h"
#include "ui/onboarding/onboarding_screen.h"
#include "ui/onboarding/pages/onboarding_intro_page.h"
#include "ui/onboarding/widgets/onboarding_demo.h"
#include "ui/onboarding/widgets/onboarding_pager.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

// The processor time of the whole process, every thread.
std::chrono::nanoseconds processTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Counts the timer events and paints the application delivers.
class EventCounter : public QObject {
public:
    EventCounter() { QApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QApplication::instance()->removeEventFilter(this); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    bool eventFilter(QObject*, QEvent* event) override
    {
        timers += event->type() == QEvent::Timer ? 1 : 0;
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int timers = 0;
    int paints = 0;
};

// The event loop left alone for `span` of wall-clock time: it sleeps until something wakes it.
void leaveAlone(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

class OnboardingWindow {
public:
    OnboardingWindow()
    {
        OnboardingCompletion completion{.storeFlag = []() -> QCoro::Task<> { co_return; }, .showHome = [] {}};
        screen_ = new OnboardingScreen(window_.context, std::move(completion));
        window_.navigator.setRoot(screen_);
        window_.navigator.resize(900, 760);
        window_.navigator.show();
        activate(window_.navigator);
    }

    [[nodiscard]] OnboardingDemo& demo() const { return screen_->introPage(screen_->pager().currentIndex()).demo(); }
    [[nodiscard]] QWidget& window() { return window_.navigator; }

    static void activate(QWidget& window)
    {
        window.activateWindow();
        // The offscreen platform leaves activation to the application.
        QApplication::setActiveWindow(&window);
        (void)bench::waitUntil([&window] { return window.isActiveWindow(); }, 10s);
    }

private:
    bench::FakeScope fakes_;
    bench::Texts texts_;
    bench::ScreenWindow window_{*fakes_.scope, texts_.localization()};
    OnboardingScreen* screen_ = nullptr;
};

void measure(benchmark::State& state, std::chrono::milliseconds span)
{
    EventCounter counted;
    std::chrono::nanoseconds used{};
    std::chrono::nanoseconds wall{};
    for (auto _ : state) {
        QElapsedTimer ran;
        ran.start();
        const std::chrono::nanoseconds before = processTime();
        leaveAlone(span);
        used += processTime() - before;
        wall += std::chrono::nanoseconds(ran.nsecsElapsed());
    }
    const double seconds = std::chrono::duration<double>(wall).count();
    state.counters["cpu_percent"] = 100.0 * std::chrono::duration<double>(used).count() / seconds;
    state.counters["wakeups_per_s"] = counted.timers / seconds;
    state.counters["paints_per_s"] = counted.paints / seconds;
}

void BM_OnboardingIdle(benchmark::State& state)
{
    OnboardingWindow shown;
    if (!bench::waitUntil([&shown] { return !shown.demo().isRunning(); }, 60s)) {
        state.SkipWithError("the demonstration did not end its pass");
        return;
    }
    leaveAlone(200ms);
    measure(state, 1s);
}
BENCHMARK(BM_OnboardingIdle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OnboardingPlaying(benchmark::State& state)
{
    OnboardingWindow shown;
    // The page's entrance (700 ms) has ended; the demonstration is still in its pass.
    leaveAlone(1s);
    measure(state, 1s);
}
BENCHMARK(BM_OnboardingPlaying)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_OnboardingInactive(benchmark::State& state)
{
    OnboardingWindow shown;
    QWidget other;
    other.resize(200, 200);
    other.show();
    OnboardingWindow::activate(other);
    // The page's own entrance (700 ms) ends; the demonstration stays held.
    leaveAlone(1s);
    measure(state, 1s);
    state.counters["demo_moving"] = shown.demo().isRunning() ? 1 : 0;
    state.counters["window_active"] = shown.window().isActiveWindow() ? 1 : 0;
}
BENCHMARK(BM_OnboardingInactive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::bench::runScreenBenchmarks(argc, argv);
}
