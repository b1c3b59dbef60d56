// The whole application against the store simulator over real HTTP on loopback: the root view
// offscreen, the Google Play account saved through the connections controller, the catalogue
// sync through the scope's providers, one product's prices read through its store client, and
// one price written through the application's own writer and read back.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ferrolin_app.h"
#include "app/onboarding_flag.h"
#include "data/local_db/local_database.h"
#include "fakes/fake_platform_services.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "models/pricing_models.h"
#include "services/app_lifecycle.h"
#include "services/apple/apple_client.h"
#include "services/google/google_client.h"
#include "services/preferences_service.h"
#include "services/progress_service.h"
#include "services/service_hosts.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_scope.h"
#include "state/apps/app_detail_controller.h"
#include "state/apps/app_list_controller.h"
#include "state/connections_controller.h"
#include "state/price_preview/price_preview_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_cell.h"
#include "state/state_test_support.h"
#include "ui/apps/app_detail_screen.h"
#include "ui/apps/app_list_screen.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/home_shell/home_shell.h"
#include "ui/price_preview/price_preview_screen.h"
#include "ui/price_preview/price_preview_sections.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

class StoreSimulatorEndToEndTest : public ::testing::Test {
protected:
    // Starts the simulator on free ports and points the environment at it; `extra` are its options.
    void startSimulator(const QStringList& extra = {})
    {
        simulator_.setProgram(QStringLiteral(FERROLIN_STORE_SIMULATOR));
        QStringList arguments{"--seed", FERROLIN_SIMULATOR_SEED, "--keys-dir", keys_.path()};
        // For scripts/check-simulator-requests, which checks what the application sends against
        // the stores' own API descriptions.
        if (const QString record = qEnvironmentVariable("FERROLIN_SIMULATOR_RECORD"); !record.isEmpty()) {
            arguments << "--record" << record;
        }
        simulator_.setArguments(arguments + extra);
        simulator_.start();
        ASSERT_TRUE(simulator_.waitForStarted());
        QByteArray output;
        while (!output.contains("READY\n") && simulator_.waitForReadyRead(20000)) {
            output += simulator_.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("READY\n")) << simulator_.readAllStandardError().toStdString();
        for (const QByteArray& line : output.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                environment_[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
                if (line.startsWith("FERROLIN_")) {
                    qputenv(line.left(equals).constData(), line.mid(equals + 1));
                }
            }
        }
        screenshots_ = qEnvironmentVariable("FERROLIN_SCREENSHOT_DIR", QStringLiteral(FERROLIN_SCREENSHOT_DIR));
        QDir().mkpath(screenshots_);
    }

    void TearDown() override
    {
        app_.reset();
        scope_.reset();
        simulator_.terminate();
        simulator_.waitForFinished(5000);
    }

    void buildApplication(const QStringList& simulatorOptions = {})
    {
        startSimulator(simulatorOptions);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        // Past onboarding, so the home shell is what the screenshots show.
        flags_.setBool(kHasCompletedOnboardingKey, true);
        preferencesService_.initialize();
        settings_ = std::make_unique<QSettings>(data_.filePath("settings.ini"), QSettings::IniFormat);
        localization_ = std::make_unique<Localization>(assets_, *settings_);
        AppScope::Overrides overrides;
        overrides.hosts = serviceHostsFromEnvironment();
        overrides.database = std::make_shared<LocalDatabase>(data_.filePath("ferrolin.db").toStdString());
        overrides.secureStore = secureStore_;
        overrides.errorLogger = errors_;
        overrides.clipboard = clipboard_;
        overrides.urlOpener = std::make_shared<FakeUrlOpener>();
        overrides.usageEvents = std::make_shared<RecordingQuentraService>();
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        scope_ = std::make_unique<AppScope>(std::move(overrides));
        app_ = std::make_unique<FerrolinApp>(FerrolinAppDependencies{
            .scope = *scope_,
            .localization = *localization_,
            .preferencesStore = flags_,
            .lifecycle = lifecycle_,
            .progress = progress_,
            .sleeper = sleeper_,
            .runAutomation = [] {},
            .titleBarSend = [](const QString&, const QString&) { return HostAnswer::notImplemented; }});
        app_->resize(1000, 720);
        app_->show();
    }

    void saveGoogleAccount()
    {
        QFile keyFile(QString::fromStdString(environment_.at("SIMULATOR_GOOGLE_KEY_FILE")));
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        const std::string serviceAccount = keyFile.readAll().toStdString();
        const AppConnection account{.id = "3f1c1f7e-0000-4000-8000-000000000001",
                                    .platform = StorePlatform::google,
                                    .label = "Simulator",
                                    .createdAt = clock_.now(),
                                    .connected = true,
                                    .accountIdentifier
                                    = parseJson(serviceAccount).at("client_email").get<std::string>(),
                                    .isPrimary = true};
        waitFor(secureStore_->saveConnectionToken(account.id, "service_account_json", StorePlatform::google,
                                                  serviceAccount));
        waitFor(scope_->connectionsProvider().upsert(account));
    }

    // The apps tab on the Google store after a refresh from the simulator has ended.
    AppListScreen* refreshedGoogleAppsTab()
    {
        if (!waitUntil([this] { return app_->homeShell() != nullptr; })) {
            return nullptr;
        }
        scope_->homeTabProvider().set(HomeTab::apps);
        auto* screen = app_->findChild<AppListScreen*>();
        if (screen == nullptr) {
            return nullptr;
        }
        screenshot("apps-01-tab");
        screen->findChild<QAbstractButton*>(QStringLiteral("apps-tab-google"))->click();
        screen->refresh();
        waitUntil([screen] { return !screen->controller().isSyncing(); }, std::chrono::seconds(60));
        return screen;
    }

    void saveAppleAccount()
    {
        QFile keyFile(QString::fromStdString(environment_.at("SIMULATOR_APPLE_KEY_FILE")));
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        const AppConnection account{.id = "3f1c1f7e-0000-4000-8000-000000000002",
                                    .platform = StorePlatform::apple,
                                    .label = "Simulator",
                                    .createdAt = clock_.now(),
                                    .connected = true,
                                    .accountIdentifier = environment_.at("SIMULATOR_APPLE_KEY_ID"),
                                    .isPrimary = true};
        const std::vector<std::pair<std::string, std::string>> credentials = {
            {"key_id", environment_.at("SIMULATOR_APPLE_KEY_ID")},
            {"issuer_id", environment_.at("SIMULATOR_APPLE_ISSUER_ID")},
            {"private_key", keyFile.readAll().toStdString()},
        };
        for (const auto& [name, value] : credentials) {
            waitFor(secureStore_->saveConnectionToken(account.id, name, StorePlatform::apple, value));
        }
        waitFor(scope_->connectionsProvider().upsert(account));
    }

    // One changed row, as the editor hands it to the writers.
    static TerritoryPricing changedRow(const std::string& region, const std::string& territory,
                                       const std::string& currency, double oldPrice, double newPrice)
    {
        return TerritoryPricing{.countryCode = region,
                                .iso3Code = territory,
                                .currencyCode = currency,
                                .oldPricePoint = ApplePricePoint{.id = {}, .customerPrice = oldPrice},
                                .newPricePoint = ApplePricePoint{.id = {}, .customerPrice = newPrice},
                                .status = PricingStatus::updated};
    }

    void screenshot(const QString& step)
    {
        for (int turn = 0; turn < 4; ++turn) {
            test::runOneTurn();
        }
        EXPECT_TRUE(app_->grab().save(screenshots_ + "/e2e-" + step + ".png"));
    }

    // Runs the event loop until `done` holds, for at most `limit`; whether it came to hold.
    template <typename Done>
    static bool waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const QDeadlineTimer deadline(limit);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return done();
    }

    QProcess simulator_;
    QTemporaryDir keys_;
    QTemporaryDir data_;
    QString screenshots_;
    std::map<std::string, std::string> environment_;
    QtResourceAssetBundle assets_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<Localization> localization_;
    InMemoryKeyValueStore preferences_;
    PreferencesService preferencesService_{preferences_};
    InMemoryKeyValueStore flags_;
    AppLifecycle lifecycle_;
    SystemClock clock_;
    ManualSleeper sleeper_;
    ProgressService progress_{clock_, sleeper_};
    std::shared_ptr<InMemorySecureTokenStore> secureStore_ = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> errors_ = std::make_shared<RecordingErrorLogger>();
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<FerrolinApp> app_;
};

TEST_F(StoreSimulatorEndToEndTest, GoogleAccountSyncsTheCatalogueReadsAndWritesABasePlanPrice)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    screenshot("01-started");

    // The connection form comes later; the account is saved as the form will save it.
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    screenshot("02-account-saved");

    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60));
    ASSERT_TRUE(status.success) << (status.issues.empty() ? "" : status.issues.front().account);
    const std::vector<PricingEntity>* entities = scope_->pricingEntitiesProvider().state().dataOrNull();
    ASSERT_NE(entities, nullptr);
    screenshot("03-catalogue-synced");

    // Both base plans of the subscription and the one-time product.
    const auto monthly = std::find_if(entities->begin(), entities->end(),
                                      [](const PricingEntity& entity) { return entity.basePlanId == "monthly"; });
    ASSERT_NE(monthly, entities->end());
    EXPECT_TRUE(std::any_of(entities->begin(), entities->end(),
                            [](const PricingEntity& entity) { return entity.basePlanId == "yearly"; }));
    EXPECT_TRUE(std::any_of(entities->begin(), entities->end(),
                            [](const PricingEntity& entity) { return entity.storeProductId == "offline_maps"; }));

    const std::vector<StorePrice> prices
        = waitFor(scope_->googleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30));
    std::map<std::string, StorePrice> byRegion;
    for (const StorePrice& price : prices) {
        byRegion[price.territoryCode] = price;
    }
    // As the seed has them.
    EXPECT_EQ(byRegion["US"], (StorePrice{.territoryCode = "US", .currencyCode = "USD", .amount = 4.99}));
    EXPECT_EQ(byRegion["JP"], (StorePrice{.territoryCode = "JP", .currencyCode = "JPY", .amount = 800.0}));
    EXPECT_EQ(byRegion.size(), 16U);
    screenshot("04-prices-read");

    // Google applies a base plan's new regional price to new purchases at once.
    GoogleStorePriceUpdateResultAdapter writer(scope_->googleClientProvider(), clock_);
    const StorePriceUpdateResult written = waitFor(
        writer.updatePricesWithResult(*monthly, "e2e-google-write", {changedRow("US", "USA", "USD", 4.99, 5.49)}),
        std::chrono::seconds(30));
    EXPECT_TRUE(written.allSucceeded()) << written.rowResults.front().errorCode.value_or("");
    std::map<std::string, StorePrice> readBack;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30))) {
        readBack[price.territoryCode] = price;
    }
    EXPECT_EQ(readBack["US"], (StorePrice{.territoryCode = "US", .currencyCode = "USD", .amount = 5.49}));
    EXPECT_EQ(readBack["JP"], byRegion["JP"]);
    screenshot("05-price-written");
}

TEST_F(StoreSimulatorEndToEndTest, AppStoreAccountSyncsTheCatalogueReadsAndWritesASubscriptionPrice)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    screenshot("apple-01-account-saved");

    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::apple), std::chrono::seconds(60));
    ASSERT_TRUE(status.success) << (status.issues.empty() ? "" : status.issues.front().error.message);
    const std::vector<PricingEntity>* entities = scope_->pricingEntitiesProvider().state().dataOrNull();
    ASSERT_NE(entities, nullptr);
    screenshot("apple-02-catalogue-synced");
    const auto monthly = std::find_if(entities->begin(), entities->end(), [](const PricingEntity& entity) {
        return entity.storeProductId == "com.example.trailnote.pro.monthly";
    });
    ASSERT_NE(monthly, entities->end());

    const std::vector<StorePrice> prices
        = waitFor(scope_->appleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30));
    std::map<std::string, StorePrice> byTerritory;
    for (const StorePrice& price : prices) {
        byTerritory[price.territoryCode] = price;
    }
    EXPECT_EQ(byTerritory["USA"].amount, 4.99);
    EXPECT_EQ(byTerritory["JPN"].amount, 800.0);

    // A non-renewing subscription's schedule: its current price and the seeded change.
    const auto season = std::find_if(entities->begin(), entities->end(), [](const PricingEntity& entity) {
        return entity.storeProductId == "com.example.trailnote.season";
    });
    ASSERT_NE(season, entities->end());
    const std::vector<StorePrice> seasonPrices
        = waitFor(scope_->appleClientProvider().fetchCurrentPrices(*season), std::chrono::seconds(30));
    const auto seasonUsa = std::ranges::find(seasonPrices, std::string("USA"), &StorePrice::territoryCode);
    ASSERT_NE(seasonUsa, seasonPrices.end());
    EXPECT_EQ(seasonUsa->amount, 14.99);
    EXPECT_EQ(seasonPrices.size(), 175U);
    const std::vector<AppleUpcomingPriceChange> seasonChanges
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(*season), std::chrono::seconds(30));
    const auto seasonChange
        = std::ranges::find(seasonChanges, std::string("USA"), &AppleUpcomingPriceChange::territoryCode);
    ASSERT_NE(seasonChange, seasonChanges.end());
    EXPECT_EQ(seasonChange->newPrice, 12.99);
    // The start day is a US Pacific day: it begins at 08:00 UTC in winter.
    EXPECT_EQ(seasonChange->effectiveDate, DateTime::utc(2027, 2, 1, 8));
    screenshot("apple-03-prices-read");

    // App Store Connect takes a subscription price from a later day only: the write replaces the
    // seeded scheduled price and shows among the scheduled changes, the current price unchanged.
    // The simulator's price point ids are its own, so the write must name a point it read, and
    // the writer reads the written price back before it reports the territory as written.
    AppleStorePriceUpdateResultAdapter writer(scope_->appleClientProvider(), clock_);
    const StorePriceUpdateResult written
        = waitFor(writer.updatePricesWithResult(*monthly, {}, "e2e-apple-write", false,
                                                {changedRow("US", "USA", "USD", 4.99, 6.99)}, clock_.now()),
                  std::chrono::seconds(30));
    EXPECT_TRUE(written.allSucceeded()) << written.rowResults.front().errorCode.value_or("");
    const std::vector<AppleUpcomingPriceChange> upcoming
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(*monthly), std::chrono::seconds(30));
    const auto usa = std::ranges::find(upcoming, std::string("USA"), &AppleUpcomingPriceChange::territoryCode);
    ASSERT_NE(usa, upcoming.end());
    EXPECT_EQ(usa->newPrice, 6.99);
    EXPECT_EQ(usa->currentPrice, 4.99);
    EXPECT_GT(usa->effectiveDate, clock_.now());
    // Elsewhere the seeded scheduled price stays.
    const auto japan = std::ranges::find(upcoming, std::string("JPN"), &AppleUpcomingPriceChange::territoryCode);
    ASSERT_NE(japan, upcoming.end());
    EXPECT_EQ(japan->newPrice, 1000.0);
    const std::vector<StorePrice> current
        = waitFor(scope_->appleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30));
    const auto usaNow = std::ranges::find(current, std::string("USA"), &StorePrice::territoryCode);
    ASSERT_NE(usaNow, current.end());
    EXPECT_EQ(usaNow->amount, 4.99);
    screenshot("apple-04-price-written");
}

TEST_F(StoreSimulatorEndToEndTest, AppStoreFailureReachesTheAccountAsASanitisedError)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "GET:/v1/apps=500x20"}));
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());

    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::apple), std::chrono::seconds(90));
    screenshot("apple-failure");
    EXPECT_FALSE(status.success);
    ASSERT_EQ(status.issues.size(), 1U);
    const std::string& message = status.issues.front().error.message;
    EXPECT_FALSE(message.empty());
    // The store's own document stays out of what the user reads.
    EXPECT_EQ(message.find("UNEXPECTED_ERROR"), std::string::npos) << message;
    EXPECT_EQ(message.find('{'), std::string::npos) << message;
    EXPECT_EQ(message.find("127.0.0.1"), std::string::npos) << message;
}

// The price preview computes over the shipped assets and the simulator's rates. Rates are kept for
// the process once loaded, so the failure comes first.
TEST_F(StoreSimulatorEndToEndTest, PricePreviewRecoversFromARateFailureAndFollowsItsControls)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "GET:/v6/latest/USD=500"}));
    HomeShell* shell = nullptr;
    // Start-up builds the shell once it has read what it needs.
    ASSERT_TRUE(waitUntil([&] { return (shell = app_->findChild<HomeShell*>()) != nullptr; }));
    shell->openPricePreview();
    PricePreviewScreen* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = app_->findChild<PricePreviewScreen*>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return screen->phase() != PricePreviewScreen::Phase::loading; }));
    EXPECT_EQ(screen->phase(), PricePreviewScreen::Phase::failure);
    EXPECT_EQ(screen->controller().failureKind(), "rates_unavailable");
    screenshot("price-preview-01-failed");

    auto* retry = screen->findChild<QAbstractButton*>(QStringLiteral("preview-retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return screen->phase() == PricePreviewScreen::Phase::content; }));
    const std::vector<PricePreviewRow> firstRows = screen->controller().preview().requireValue().rows;
    ASSERT_FALSE(firstRows.empty());
    EXPECT_EQ(firstRows.front().iso3, "USA");
    EXPECT_EQ(firstRows.front().basePrice, 4.99);
    screenshot("price-preview-02-rows");

    screen->baseSelector()->nextButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const PricePreviewData* data = screen->controller().preview().dataOrNull();
        return data != nullptr && data->rows.front().basePrice > 4.99;
    }));
    const std::vector<PricePreviewRow> nextRows = screen->controller().preview().requireValue().rows;
    EXPECT_NE(nextRows, firstRows);
    screenshot("price-preview-03-next");

    QComboBox* strategy = screen->rulesSelector()->strategySelect();
    const int bigMac = strategy->findData(QStringLiteral("bigmac"));
    ASSERT_GE(bigMac, 0);
    strategy->setCurrentIndex(bigMac);
    emit strategy->activated(bigMac);
    QComboBox* ending = screen->rulesSelector()->endingSelect();
    const int ninetyNine = ending->findData(QStringLiteral("0.99"));
    ASSERT_GE(ninetyNine, 0);
    ending->setCurrentIndex(ninetyNine);
    emit ending->activated(ninetyNine);
    EXPECT_EQ(screen->controller().request().strategyKey, "bigmac");
    EXPECT_EQ(screen->controller().request().preferredEnding, 0.99);
    ASSERT_TRUE(waitUntil([&] { return screen->controller().preview().dataOrNull() != nullptr; }));
    const std::vector<PricePreviewRow> bigMacRows = screen->controller().preview().requireValue().rows;
    EXPECT_NE(bigMacRows, nextRows);
    EXPECT_EQ(ending->currentText(), QStringLiteral(".99"));
    screenshot("price-preview-04-bigmac-99");
}

}  // namespace
TEST_F(StoreSimulatorEndToEndTest, AppsTabRefreshesOpensAnAppSearchesAndCopiesAProductId)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    AppListScreen* screen = refreshedGoogleAppsTab();
    ASSERT_NE(screen, nullptr);
    auto* toast = app_->findChild<AppToast*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), localization_->tr(LocalizationKeys::refreshedApps, {{"platform", "google"}}));
    screenshot("apps-02-refreshed");

    auto* tile = screen->findChild<QWidget*>(QStringLiteral("app-tile"));
    ASSERT_NE(tile, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tile->findChild<AppSurface*>(), &press);
    auto* detail = app_->findChild<AppDetailScreen*>();
    ASSERT_NE(detail, nullptr);
    screenshot("apps-03-detail");

    detail->toolbar()->searchField()->setText(QStringLiteral("monthly"));
    ASSERT_TRUE(waitUntil([detail] { return detail->findChild<QWidget*>(QStringLiteral("product-tile")) != nullptr; }));
    EXPECT_EQ(productCount(detail->controller().visibleGroups()), 1U);
    screenshot("apps-04-search");

    detail->findChild<QAbstractButton*>(QStringLiteral("product-copy-id"))->click();
    screenshot("apps-05-copied");
    EXPECT_TRUE(clipboard_->text.has_value());
}

TEST_F(StoreSimulatorEndToEndTest, AppsTabShowsTheConsoleButtonForADisabledPlayApi)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication(
        {"--fail",
         "GET:/androidpublisher/v3/applications/com.example.trailnote/subscriptions=api-disabled:123456789012"}));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    AppListScreen* screen = refreshedGoogleAppsTab();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(
        waitUntil([this] { return app_->findChild<QWidget*>(QStringLiteral("sync-errors-dialog")) != nullptr; }));
    EXPECT_NE(app_->findChild<QAbstractButton*>(QStringLiteral("sync-errors-console")), nullptr);
    screenshot("apps-06-sync-errors");
}

}  // namespace ferrolin
