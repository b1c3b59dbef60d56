// Bulk screen responsiveness: the largest template a user may import (50,000 rows of catalogue
// products) read, priced, shown and checked for reverts by the bulk pricing screen, offscreen, in
// a window of 1300 x 900, against fake stores and an in-memory database.
//
//   BM_ImportLargestTemplate   from the file picked to the preview on screen with every App Store
//                              look-up answered
//
// Counters: `longest_gap_ms`, the longest wall-clock time between two turns of the event loop
// (a 10 ms timer that could not tick), and `longest_work_ms`, the event thread's own processor
// time in that stretch, which a busy machine does not inflate; `ready_items`, the products the
// preview priced; `copying_presentation_ms`, the event thread's time for what the panel did with
// such a preview on every change before it took its counts once per preview (a copy of the
// preview and six of its ready items), measured on the same preview for comparison.
//
// Target: `longest_work_ms` under 100 ms: the window answers while the import runs.

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/routes.h"
#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_http_client.h"
#include "fakes/fake_platform_services.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "logic/bulk_pricing_template_service.h"
#include "models/bulk_pricing_preview.h"
#include "services/preferences_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "support/offline_pricing.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/design_system/navigator.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr std::size_t kRows = BulkPricingTemplateService::kMaxRows;

// Subscriptions of the seeded catalogue, by connection, app and product id.
struct TemplateProduct {
    const char* connection;
    const char* app;
    const char* product;
};
constexpr TemplateProduct kProducts[] = {{"c-zeta", "com.habits", "pro.monthly"},
                                         {"c-zeta", "com.habits", "pro.yearly"},
                                         {"c-acme", "com.notes", "notes.plus"}};

// 50,000 enabled rows, each a product of the catalogue at a US base price of its own.
std::string largestTemplate()
{
    std::string text;
    for (std::size_t i = 0; i < BulkPricingTemplateService::kColumns.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::string(BulkPricingTemplateService::kColumns[i]);
    }
    text += "\n";
    for (std::size_t row = 0; row < kRows; ++row) {
        const TemplateProduct& product = kProducts[row % std::size(kProducts)];
        const std::string price = std::to_string(5 + row % 40) + ".99";
        // enabled, platform, account, connection, app name, app id, product name, product id,
        // type, base plan, option id, option type, option state, current, new price, strategy.
        text += std::string("true,apple,,") + product.connection + ",," + product.app + ",," + product.product
            + ",subscription,,,,,," + price + ",ppp,,\n";
    }
    return text;
}

// The event thread's own processor time.
std::chrono::nanoseconds eventThreadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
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

// The scope of the bulk screen over fakes: the seeded catalogue, App Store prices in four
// territories, US dollar exchange rates and a file picker that hands over the template.
struct BulkScope {
    BulkScope()
    {
        test::BulkPricingCatalogue::seed(*database);
        apple->currentPrices = {{"FRA", "EUR", 1.0}, {"GBR", "GBP", 1.0}, {"DEU", "EUR", 1.0}, {"CAN", "CAD", 1.0}};
        AppScope::Overrides given;
        given.database = database;
        given.appleClient = apple;
        given.googleClient = std::make_shared<FakeGoogleClient>();
        given.assets = std::make_shared<FixtureAssets>();
        given.preferencesService = std::make_shared<PreferencesService>(preferenceStore);
        given.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferenceStore);
        given.httpClientFactory = [] {
            auto http = std::make_unique<FakeHttpClient>();
            http->setHandler([](const HttpRequest&) {
                return HttpResponse{
                    .status = 200,
                    .headers = {},
                    .body = R"({"result":"success","rates":{"CAD":1.35,"EUR":0.9,"GBP":0.8,"JPY":150,"TWD":32}})"};
            });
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

// What the preview panel did with the preview on every change the screen followed, before it
// took its counts once per preview: the view held a copy of the preview, and the ready items were
// copied six times (the apply check, the panel's loop and list, and the three counts built on
// them). Kept here, outside the application, to measure what that cost on the same preview.
std::vector<BulkPricingPreviewItem> copiedReadyItems(const BulkPricingPreview& preview)
{
    std::vector<BulkPricingPreviewItem> ready;
    std::copy_if(preview.items.begin(), preview.items.end(), std::back_inserter(ready),
                 [](const BulkPricingPreviewItem& item) { return item.status == BulkPricingPreviewStatus::ready; });
    return ready;
}

std::chrono::milliseconds copyingPresentation(const BulkPricingPreview& preview)
{
    const std::chrono::nanoseconds started = eventThreadTime();
    const BulkPricingPreview view = preview;
    std::size_t kept = view.items.size();
    for (int copy = 0; copy < 6; ++copy) {
        kept += copiedReadyItems(view).size();
    }
    benchmark::DoNotOptimize(kept);
    return std::chrono::duration_cast<std::chrono::milliseconds>(eventThreadTime() - started);
}

// Runs the event loop until `done`, which is asked after each batch of events: it must be cheap,
// or the bench would measure itself.
bool waitUntil(const std::function<bool()>& done, std::chrono::minutes limit)
{
    QElapsedTimer waited;
    waited.start();
    // Wakes the loop now and then when nothing else does.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (waited.elapsed() > std::chrono::milliseconds(limit).count()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The last ready product of the preview knows whether it can be reverted: the look-ups run in
// the preview's order and are published together.
bool revertsKnown(const BulkPricingScreenController& controller)
{
    const BulkPricingPreview* preview = controller.preview();
    if (preview == nullptr) {
        return false;
    }
    for (auto item = preview->items.rbegin(); item != preview->items.rend(); ++item) {
        if (item->status == BulkPricingPreviewStatus::ready) {
            return !controller.isCheckingRevertItem(*item);
        }
    }
    return true;
}

void BM_ImportLargestTemplate(benchmark::State& state)
{
    const std::string file = largestTemplate();
    QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QtResourceAssetBundle assets;
    Localization localization(assets, settings);
    std::chrono::milliseconds wall{0};
    std::chrono::milliseconds work{0};
    double readyItems = 0;
    std::chrono::milliseconds copying{0};
    for (auto _ : state) {
        state.PauseTiming();
        BulkScope bulk;
        ManualSleeper sleeper;
        NotificationService notifications(sleeper);
        Navigator navigator;
        const ScreenContext context{.scope = *bulk.scope,
                                    .localization = localization,
                                    .notifications = notifications,
                                    .navigator = navigator,
                                    .routes = Routes::application()};
        auto* screen = new BulkPricingScreen(context);
        WorkflowScreen window(localization, screen);
        window.resize(1300, 900);
        window.show();
        BulkPricingScreenController& controller = screen->controller();
        if (!waitUntil([&] { return !controller.rows().empty(); }, std::chrono::minutes(1))) {
            state.SkipWithError("the catalogue did not load");
            break;
        }
        controller.setExportScope(BulkExportScope::allAccounts);
        QApplication::processEvents();
        bulk.filePicker->queueFile("largest.csv", file);
        state.ResumeTiming();

        GapMeter meter;
        spawn(screen, controller.importTemplate(), "bulk_screen_bench.import");
        const bool finished = waitUntil(
            [&] { return !controller.isBusy() && controller.preview() != nullptr && revertsKnown(controller); },
            std::chrono::minutes(20));
        meter.tick();
        state.PauseTiming();
        if (!finished) {
            state.SkipWithError("the import did not finish");
            break;
        }
        wall = std::max(wall, meter.wall());
        work = std::max(work, meter.work());
        copying = copyingPresentation(*controller.preview());
        readyItems = static_cast<double>(std::ranges::count_if(controller.preview()->items, [](const auto& item) {
            return item.status == BulkPricingPreviewStatus::ready;
        }));
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = static_cast<double>(wall.count());
    state.counters["longest_work_ms"] = static_cast<double>(work.count());
    state.counters["ready_items"] = readyItems;
    state.counters["copying_presentation_ms"] = static_cast<double>(copying.count());
}
BENCHMARK(BM_ImportLargestTemplate)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    class DiscardingLogSink : public ferrolin::LogSink {
    public:
        void write(ferrolin::LogLevel, std::string_view, std::string_view) override { }
    };
    QApplication app(argc, argv);
    ferrolin::installLogSink(std::make_shared<DiscardingLogSink>());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
