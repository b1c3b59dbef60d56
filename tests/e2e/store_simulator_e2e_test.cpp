// The whole application against the store simulator over real HTTP on loopback: the root view
// offscreen, the Google Play account saved through the connections controller, the catalogue
// sync through the scope's providers, one product's prices read through its store client, and
// one price written through the application's own writer and read back.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ferrolin_app.h"
#include "app/onboarding_flag.h"
#include "app/routes.h"
#include "data/local_db/local_database.h"
#include "fakes/fake_platform_services.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/text.h"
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
#include "state/connections/connection_form_controller.h"
#include "state/connections/package_list_model.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_test_support.h"
#include "ui/connections/apple_connection_form.h"
#include "ui/connections/connection_field.h"
#include "ui/connections/connections_screen.h"
#include "ui/connections/google_connection_form.h"
#include "ui/connections/google_package_manager_card.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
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
        overrides.usageEvents = std::make_shared<RecordingQuentraService>();
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferences_);
        overrides.filePicker = filePicker_;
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
    InMemoryKeyValueStore flags_;
    AppLifecycle lifecycle_;
    SystemClock clock_;
    ManualSleeper sleeper_;
    ProgressService progress_{clock_, sleeper_};
    std::shared_ptr<InMemorySecureTokenStore> secureStore_ = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> errors_ = std::make_shared<RecordingErrorLogger>();
    std::shared_ptr<FakeFilePicker> filePicker_ = std::make_shared<FakeFilePicker>();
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

TEST_F(StoreSimulatorEndToEndTest, ConnectionsScreenAddsImportsAndRemovesAccountsAgainstTheSimulator)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    // The root view puts its first screen in place once the onboarding flag is read.
    for (int turn = 0; turn < 20 && app_->firstScreen() == FerrolinApp::FirstScreen::loading; ++turn) {
        test::runOneTurn();
    }
    ASSERT_EQ(app_->firstScreen(), FerrolinApp::FirstScreen::home);
    NotificationService notifications(sleeper_);
    const ScreenContext context{.scope = *scope_,
                                .localization = *localization_,
                                .notifications = notifications,
                                .navigator = app_->navigator(),
                                .routes = Routes::application()};
    QCoro::Task<QVariant> opened = pushRoute(context, kConnectionsRoute);
    const QPointer<ConnectionsScreen> screen = app_->findChild<ConnectionsScreen*>();
    ASSERT_NE(screen, nullptr);

    // The App Store account: typed ids, the .p8 through the picker, tested against the simulator.
    auto* apple = dynamic_cast<AppleConnectionForm*>(screen->form());
    ASSERT_NE(apple, nullptr);
    QFile appleKey(QString::fromStdString(environment_.at("SIMULATOR_APPLE_KEY_FILE")));
    ASSERT_TRUE(appleKey.open(QIODevice::ReadOnly));
    apple->keyIdField()->setText(QString::fromStdString(environment_.at("SIMULATOR_APPLE_KEY_ID")));
    apple->issuerIdField()->setText(QString::fromStdString(environment_.at("SIMULATOR_APPLE_ISSUER_ID")));
    filePicker_->queueFile("AuthKey.p8", appleKey.readAll().toStdString());
    apple->findChild<QPushButton*>(QStringLiteral("connections-load-key-file"))->click();
    test::runOneTurn();
    ASSERT_FALSE(apple->privateKeyField()->text().isEmpty());
    waitFor(apple->submit(), std::chrono::seconds(30));
    ASSERT_EQ(apple->controller().listedAccounts().size(), 1u);
    EXPECT_TRUE(apple->controller().listedAccounts().front().isPrimary);
    screenshot("connections-01-apple-saved");

    // The Google Play account from its key file, then its package names found and saved.
    ASSERT_NE(screen, nullptr);
    screen->selectTab(1);
    auto* google = dynamic_cast<GoogleConnectionForm*>(screen->form());
    ASSERT_NE(google, nullptr);
    QFile googleKey(QString::fromStdString(environment_.at("SIMULATOR_GOOGLE_KEY_FILE")));
    ASSERT_TRUE(googleKey.open(QIODevice::ReadOnly));
    const std::string serviceAccount = googleKey.readAll().toStdString();
    filePicker_->queueFile("service-account.json", serviceAccount);
    google->findChild<QPushButton*>(QStringLiteral("connections-load-key-file"))->click();
    test::runOneTurn();
    waitFor(google->submit(), std::chrono::seconds(30));
    ASSERT_EQ(google->controller().listedAccounts().size(), 1u);
    const AppConnection first = google->controller().listedAccounts().front();
    test::runOneTurn();
    GooglePackageManagerCard* card = google->packageCard(first.id);
    ASSERT_NE(card, nullptr);
    waitFor(card->model().load());
    waitFor(card->discover(), std::chrono::seconds(30));
    EXPECT_FALSE(card->model().packages().empty());
    waitFor(card->save());
    EXPECT_FALSE(secureStore_->values().at("connection.google." + first.id + ".packages").empty());
    screenshot("connections-02-google-saved");

    // Two more Google Play accounts from one import file.
    const Json key = parseJson(serviceAccount);
    Json rows = Json::array();
    for (const char* label : {"Imported one", "Imported two"}) {
        Json row = Json::object();
        row["label"] = label;
        row["serviceAccountJson"] = key;
        rows.push_back(row);
    }
    filePicker_->queueFile("accounts.json", rows.dump());
    const std::optional<ConnectionNotice> imported
        = waitFor(google->controller().importJson(), std::chrono::seconds(30));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->tone, ConnectionNotice::Tone::success);
    ASSERT_EQ(google->controller().listedAccounts().size(), 3u);
    screenshot("connections-03-imported");

    // The second listed account made primary, then removed: the first saved one is primary again.
    const AppConnection second = google->controller().listedAccounts()[1];
    (void)waitFor(google->controller().setPrimary(second));
    EXPECT_EQ(google->controller().listedAccounts().front().id, second.id);
    EXPECT_EQ(secureStore_->values().at("google_service_account"), trim(serviceAccount));
    screenshot("connections-04-primary");
    (void)waitFor(google->controller().remove(google->controller().listedAccounts().front()));
    ASSERT_EQ(google->controller().listedAccounts().size(), 2u);
    EXPECT_TRUE(google->controller().listedAccounts().front().isPrimary);
    screenshot("connections-05-removed");
    app_->navigator().pop();
    (void)waitFor(std::move(opened));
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
