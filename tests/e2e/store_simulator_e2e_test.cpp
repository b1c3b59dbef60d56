// The whole application against the store simulator over real HTTP on loopback: the root view
// offscreen, the Google Play account saved through the connections controller, the catalogue
// sync through the scope's providers, one product's prices read through its store client, and
// one price written through the application's own writer and read back.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ferrolin_app.h"
#include "app/onboarding_flag.h"
#include "data/local_db/local_database.h"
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
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/settings/settings_services.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/home_shell/home_shell.h"
#include "ui/settings/language_selection_screen.h"
#include "ui/settings/settings_screen.h"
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
        // Past onboarding, so the home shell is what the screenshots show. The flag lives in the
        // preferences store, as in the application.
        preferences_.setBool(kHasCompletedOnboardingKey, true);
        preferencesService_.initialize();
        settings_ = std::make_unique<QSettings>(data_.filePath("settings.ini"), QSettings::IniFormat);
        localization_ = std::make_unique<Localization>(assets_, *settings_);
        showApplication();
    }

    // A scope and a root view over the stores; what start-up does, and does again when the
    // application starts over after its local data was cleared.
    void showApplication()
    {
        AppScope::Overrides overrides;
        // The settings tab's update service, on this build without in-app updates.
        settingsServices_.give(overrides);
        overrides.hosts = serviceHostsFromEnvironment();
        overrides.database = std::make_shared<LocalDatabase>(data_.filePath("ferrolin.db").toStdString());
        overrides.secureStore = secureStore_;
        overrides.errorLogger = errors_;
        overrides.usageEvents = std::make_shared<RecordingQuentraService>();
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferences_);
        scope_ = std::make_unique<AppScope>(std::move(overrides));
        app_ = std::make_unique<FerrolinApp>(FerrolinAppDependencies{
            .scope = *scope_,
            .localization = *localization_,
            .preferencesStore = preferences_,
            .lifecycle = lifecycle_,
            .progress = progress_,
            .sleeper = sleeper_,
            .runAutomation = [] {},
            .titleBarSend = [](const QString&, const QString&) { return HostAnswer::notImplemented; },
            .startOver = [this] { startOver(); }});
        app_->resize(1000, 720);
        app_->show();
    }

    void startOver()
    {
        app_.reset();
        scope_.reset();
        showApplication();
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
    AppLifecycle lifecycle_;
    SystemClock clock_;
    ManualSleeper sleeper_;
    ProgressService progress_{clock_, sleeper_};
    std::shared_ptr<InMemorySecureTokenStore> secureStore_ = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> errors_ = std::make_shared<RecordingErrorLogger>();
    test::SettingsServices settingsServices_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<FerrolinApp> app_;
};

TEST_F(StoreSimulatorEndToEndTest, GoogleAccountSyncsTheCatalogueReadsAndWritesABasePlanPrice)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    screenshot("01-started");

    // The connection form comes later; the account is saved as the form will save it.
    QFile keyFile(QString::fromStdString(environment_.at("SIMULATOR_GOOGLE_KEY_FILE")));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const std::string serviceAccount = keyFile.readAll().toStdString();
    const AppConnection account{.id = "3f1c1f7e-0000-4000-8000-000000000001",
                                .platform = StorePlatform::google,
                                .label = "Simulator",
                                .createdAt = clock_.now(),
                                .connected = true,
                                .accountIdentifier = parseJson(serviceAccount).at("client_email").get<std::string>(),
                                .isPrimary = true};
    waitFor(
        secureStore_->saveConnectionToken(account.id, "service_account_json", StorePlatform::google, serviceAccount));
    waitFor(scope_->connectionsProvider().upsert(account));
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

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

// Lets queued work and the frames after it run.
void settleE2e()
{
    for (int turn = 0; turn < 8; ++turn) {
        QApplication::processEvents();
        test::runOneTurn();
    }
}

// Activates a row or tile as the keyboard does (the page's lists take mouse presses for drags).
void activate(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_Return);
    settleE2e();
}

TEST_F(StoreSimulatorEndToEndTest, SettingsChangeAppearanceLanguageAndClearTheLocalData)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    settleE2e();
    HomeShell* shell = app_->homeShell();
    ASSERT_NE(shell, nullptr);
    shell->select(indexOf(HomeTab::settings));
    settleE2e();
    auto* settings = qobject_cast<SettingsScreen*>(shell->tabPage(HomeTab::settings));
    ASSERT_NE(settings, nullptr);
    screenshot("settings-01-open");

    auto* theme = settings->findChild<SettingsSelect*>(QStringLiteral("settings-theme"));
    ASSERT_NE(theme, nullptr);
    const int dark = theme->findData(QStringLiteral("dark"));
    theme->setCurrentIndex(dark);
    emit theme->activated(dark);
    settleE2e();
    EXPECT_EQ(AppTheme::instance().brightness(), AppBrightness::dark);
    screenshot("settings-02-dark-theme");

    auto* country = settings->findChild<SettingsSelect*>(QStringLiteral("settings-base-country"));
    ASSERT_NE(country, nullptr);
    const int germany = country->findData(QStringLiteral("DE"));
    country->setCurrentIndex(germany);
    emit country->activated(germany);
    settleE2e();
    EXPECT_EQ(preferencesService_.defaultBaseCountry(), "DE");
    screenshot("settings-03-base-country");

    ASSERT_NO_FATAL_FAILURE(activate(settings->findChild<QWidget*>(QStringLiteral("settings-language"))));
    auto* languages = qobject_cast<LanguageSelectionScreen*>(app_->navigator().currentPage());
    ASSERT_NE(languages, nullptr);
    ASSERT_NO_FATAL_FAILURE(activate(languages->findChild<QWidget*>(QStringLiteral("language-pt-BR"))));
    // Without a restart: the running interface is in Brazilian Portuguese (its texts fall back
    // to English until the translation file exists; numbers and prices follow the locale).
    EXPECT_EQ(localization_->locale(), QStringLiteral("pt-BR"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
    screenshot("settings-04-language");
    app_->navigator().pop();
    settleE2e();

    auto* legal = settings->findChild<QAbstractButton*>(QStringLiteral("settings-category-legal"));
    ASSERT_NE(legal, nullptr);
    ASSERT_TRUE(settings->isRailShown());
    legal->click();
    settleE2e();
    EXPECT_GT(settings->sectionList()->verticalScrollBar()->value(), 0);
    screenshot("settings-05-legal");

    ASSERT_NO_FATAL_FAILURE(activate(settings->findChild<QWidget*>(QStringLiteral("settings-privacy"))));
    screenshot("settings-06-privacy");
    while (app_->navigator().depth() > 1) {
        app_->navigator().pop();
    }
    settleE2e();

    ASSERT_NO_FATAL_FAILURE(activate(settings->findChild<QWidget*>(QStringLiteral("settings-check-updates"))));
    EXPECT_EQ(scope_->appUpdateServiceProvider().snapshot().phase, AppUpdatePhase::unavailable);
    screenshot("settings-07-updates");

    AppOverlayAnswers::answerNextConfirm(true);
    ASSERT_NO_FATAL_FAILURE(activate(settings->findChild<QWidget*>(QStringLiteral("settings-clear-local-data"))));
    settleE2e();
    ASSERT_NE(app_, nullptr);
    EXPECT_EQ(app_->firstScreen(), FerrolinApp::FirstScreen::onboarding);
    EXPECT_TRUE(scope_->databaseProvider().loadConnections().empty());
    EXPECT_TRUE(secureStore_->values().empty());
    EXPECT_TRUE(preferences_.keys().empty() || !preferences_.getBool(kHasCompletedOnboardingKey).value_or(false));
    screenshot("settings-08-cleared");
    AppOverlayAnswers::reset();
    AppTheme::instance().setMode(ThemeMode::light);
}

}  // namespace
}  // namespace ferrolin
