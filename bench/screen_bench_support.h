#pragma once

// What the benches of whole screens share: a scope over the fakes with the tests' seeded
// catalogue, the shipped texts, the event thread's clock, a meter of its longest stretch, and
// scroll steps timed until painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "app/routes.h"
#include "event_loop_bench.h"
#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_http_client.h"
#include "fakes/fake_platform_services.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "services/preferences_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/sleeper.h"
#include "state/app_scope.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "support/offline_pricing.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::bench {

// The event thread's own processor time, which a busy machine does not inflate.
inline std::chrono::nanoseconds eventThreadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

inline double milliseconds(std::chrono::nanoseconds span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// The longest stretch between two ticks of a 10 ms timer, on the wall clock and as the event
// thread's work.
class GapMeter {
public:
    GapMeter()
    {
        ticks_.setInterval(10);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
        sinceTick_.start();
        workAtTick_ = eventThreadTime();
        ticks_.start();
    }

    void tick()
    {
        const std::chrono::nanoseconds work = eventThreadTime();
        wall_ = std::max(wall_, std::chrono::milliseconds(sinceTick_.restart()));
        work_ = std::max(work_, std::chrono::duration_cast<std::chrono::milliseconds>(work - workAtTick_));
        workAtTick_ = work;
    }

    [[nodiscard]] std::chrono::milliseconds wall() const { return wall_; }
    [[nodiscard]] std::chrono::milliseconds work() const { return work_; }

private:
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    std::chrono::nanoseconds workAtTick_{};
    std::chrono::milliseconds wall_{0};
    std::chrono::milliseconds work_{0};
};

// Runs the event loop until `done`, which is asked after each batch of events: it must be cheap,
// or the bench would measure itself.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    // Wakes the loop now and then when nothing else does.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (waited.elapsed() > limit.count()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for a while of wall-clock time: animations play out meanwhile.
inline void runFor(std::chrono::milliseconds span)
{
    QElapsedTimer ran;
    ran.start();
    (void)waitUntil([&ran, span] { return ran.elapsed() >= span.count(); }, span * 2);
}

// Counts the paints a widget gets and the pixels they cover.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
                pixels += static_cast<double>(rect.width()) * rect.height();
            }
        }
        return false;
    }
    int paints = 0;
    double pixels = 0;
};

// One scroll step of a view: its bar moved by `step` pixels and the event loop run until the
// view has painted what came into sight. The event thread's time for both, and the wall clock's.
// The pixels the view's content repainted tell whether the scroll moved what was painted (a strip
// as tall as the step) or painted the whole view again.
struct ScrollStep {
    std::chrono::nanoseconds work{};
    std::chrono::nanoseconds wall{};
    double paintedPixels = 0;
};

inline ScrollStep scrollOnce(QScrollArea& view, int step)
{
    // The view's content is in every region a scroll exposes.
    PaintCounter painted(*view.widget());
    QElapsedTimer wall;
    wall.start();
    const std::chrono::nanoseconds started = eventThreadTime();
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(bar->value() + step);
    for (int turn = 0; painted.paints == 0 && turn < 1000; ++turn) {
        QApplication::processEvents();
    }
    return {.work = eventThreadTime() - started,
            .wall = std::chrono::nanoseconds(wall.nsecsElapsed()),
            .paintedPixels = painted.pixels};
}

// The longest of the steps from the top of the view to its end and back, `step` pixels each. The
// end is the bar's maximum when the step starts: a page that builds what comes into sight grows
// on the way down.
struct LongestScrollStep {
    ScrollStep longest{};
    int steps = 0;
};

inline LongestScrollStep scrollThrough(QScrollArea& view, int step)
{
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    LongestScrollStep result;
    for (const int direction : {1, -1}) {
        while (direction > 0 ? bar->value() < bar->maximum() : bar->value() > 0) {
            const ScrollStep taken = scrollOnce(view, direction * step);
            result.longest.work = std::max(result.longest.work, taken.work);
            result.longest.wall = std::max(result.longest.wall, taken.wall);
            result.longest.paintedPixels = std::max(result.longest.paintedPixels, taken.paintedPixels);
            ++result.steps;
        }
    }
    return result;
}

// The counters of a scroll: `longest_step_work_ms` and `longest_step_wall_ms`, the longest step on
// the event thread's clock and on the wall clock, `largest_paint_kpx`, the most pixels of the
// content one step repainted, in thousands, and `steps`.
inline void countScrollSteps(benchmark::State& state, const LongestScrollStep& scrolled)
{
    state.counters["largest_paint_kpx"] = scrolled.longest.paintedPixels / 1000;
    state.counters["longest_step_work_ms"] = milliseconds(scrolled.longest.work);
    state.counters["longest_step_wall_ms"] = milliseconds(scrolled.longest.wall);
    state.counters["steps"] = scrolled.steps;
}

// The pricing fixtures' ladders and indexes.
class FixtureAssets : public AssetBundle {
public:
    [[nodiscard]] std::string loadString(const std::string& key) const override { return files_.loadString(key); }

private:
    DirectoryAssetBundle files_{FERROLIN_FIXTURES_DIR "/pricing"};
};

class FixedNow : public Clock {
public:
    [[nodiscard]] DateTime now() const override { return DateTime::utc(2025, 6, 1, 12); }
};

// The shipped texts in English, with the language choice kept in a throw-away settings file.
class Texts {
public:
    Texts()
        : settings_(folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    { }
    [[nodiscard]] Localization& localization() { return localization_; }

private:
    QTemporaryDir folder_;
    QSettings settings_;
    QtResourceAssetBundle assets_;
    Localization localization_{assets_, settings_};
};

// US dollar exchange rates as the rates service answers them.
inline constexpr const char* kFewRates
    = R"({"result":"success","rates":{"CAD":1.35,"EUR":0.9,"GBP":0.8,"JPY":150,"TWD":32}})";

// A scope over fakes: the seeded catalogue, App Store prices in four territories, the given
// assets (by default the pricing fixtures' ladders and indexes) and exchange rates, and a file
// picker the bench hands files to.
struct FakeScope {
    explicit FakeScope(std::shared_ptr<const AssetBundle> assets = std::make_shared<FixtureAssets>(),
                       std::string rates = kFewRates)
    {
        test::BulkPricingCatalogue::seed(*database);
        apple->currentPrices = {{"FRA", "EUR", 1.0}, {"GBR", "GBP", 1.0}, {"DEU", "EUR", 1.0}, {"CAN", "CAD", 1.0}};
        AppScope::Overrides given;
        given.database = database;
        given.appleClient = apple;
        given.googleClient = std::make_shared<FakeGoogleClient>();
        given.assets = std::move(assets);
        given.preferencesService = std::make_shared<PreferencesService>(preferenceStore);
        given.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferenceStore);
        given.httpClientFactory = [rates = std::move(rates)] {
            auto http = std::make_unique<FakeHttpClient>();
            http->setHandler(
                [rates](const HttpRequest&) { return HttpResponse{.status = 200, .headers = {}, .body = rates}; });
            return http;
        };
        given.sleeper = std::make_shared<VirtualSleeper>();
        given.errorLogger = std::make_shared<RecordingErrorLogger>();
        given.clock = std::make_shared<FixedNow>();
        given.filePicker = filePicker;
        given.remoteConfigService = test::offlineRemoteConfig();
        scope = std::make_unique<AppScope>(given);
    }

    InMemoryKeyValueStore preferenceStore;
    std::shared_ptr<FlakyLocalDatabase> database = std::make_shared<FlakyLocalDatabase>();
    std::shared_ptr<FakeAppleClient> apple = std::make_shared<FakeAppleClient>();
    std::shared_ptr<FakeFilePicker> filePicker = std::make_shared<FakeFilePicker>();
    std::unique_ptr<AppScope> scope;
};

// A window with the page stack over a scope, in the shipped texts, whose toasts wait on a sleeper
// that only the bench moves.
struct ScreenWindow {
    ScreenWindow(AppScope& scope, Localization& localization)
        : context{.scope = scope,
                  .localization = localization,
                  .notifications = notifications,
                  .navigator = navigator,
                  .routes = Routes::application()}
    { }

    ManualSleeper sleeper;
    NotificationService notifications{sleeper};
    Navigator navigator;
    ScreenContext context;
};

// The main() of the screen benches: a widgets application on the offscreen platform unless
// another is asked for, in the application's style and light theme (its style sheet styles
// every widget painted).
inline int runScreenBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return runEventLoopBenchmarks<QApplication>(argc, argv, [] { AppTheme::instance().setMode(ThemeMode::light); });
}

}  // namespace ferrolin::bench
