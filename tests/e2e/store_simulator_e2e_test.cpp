// The whole application against the store simulator over real HTTP on loopback: the root view
// offscreen, the Google Play account saved through the connections controller, the catalogue
// sync through the scope's providers, one product's prices read through its store client, and
// one price written through the application's own writer and read back.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ferrolin_app.h"
#include "app/onboarding_flag.h"
#include "data/local_assets/asset_formats.h"
#include "data/local_db/local_database.h"
#include "fakes/fake_platform_services.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/number_text.h"
#include "logic/strategy_template_service.h"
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
#include "state/custom_strategies_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_test_support.h"
#include "state/strategies/strategy_editor_controller.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_page.h"
#include "ui/strategies/strategy_editor_screen.h"
#include "ui/strategies/strategy_list_screen.h"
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
        overrides.ladderFolder = ladderFolder_;
        overrides.filePicker = filePicker_;
        overrides.saveFileDialog = saveFileDialog_;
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
    // The user's own exported ladders; none unless a test writes some.
    std::optional<std::filesystem::path> ladderFolder_;
    std::shared_ptr<FakeFilePicker> filePicker_ = std::make_shared<FakeFilePicker>();
    std::shared_ptr<FakeSaveFileDialog> saveFileDialog_ = std::make_shared<FakeSaveFileDialog>();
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

// The page on top of the window's stack of this type, once the event loop has shown it.
template <typename Page>
Page* shownPage(QWidget& window)
{
    for (int turn = 0; turn < 4; ++turn) {
        test::runOneTurn();
    }
    Page* found = nullptr;
    for (Page* page : window.findChildren<Page*>()) {
        if (page->isVisible()) {
            found = page;
        }
    }
    return found;
}

void typeFactor(StrategyEditorScreen& editor, const char* code, const char* factor)
{
    const int row = editor.model().rowOf(QString::fromLatin1(code));
    ASSERT_GE(row, 0) << code;
    editor.model().setData(editor.model().index(row, StrategyFactorModel::factorColumn), QString::fromLatin1(factor));
}

void typeName(StrategyEditorScreen& editor, const QString& name)
{
    editor.nameField()->setText(name);
    emit editor.nameField()->textEdited(name);
}

TEST_F(StoreSimulatorEndToEndTest, StrategiesAreCreatedLoadedFromAnIndexAndExchangedThroughTheTemplate)
{
    // The shipped subscription ladder holds only the United States; the user's export holds
    // the territories the strategies cover.
    std::vector<AppleTerritory> territories;
    for (const auto& [code, name, currency] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"USA", "United States", "USD"},
                                                                        {"SWE", "Sweden", "SEK"},
                                                                        {"NOR", "Norway", "NOK"},
                                                                        {"GBR", "United Kingdom", "GBP"},
                                                                        {"DEU", "Germany", "EUR"},
                                                                        {"JPN", "Japan", "JPY"},
                                                                        {"CHE", "Switzerland", "CHF"},
                                                                        {"BRA", "Brazil", "BRL"},
                                                                        {"IND", "India", "INR"}}) {
        territories.push_back({.countryCode = code,
                               .countryName = name,
                               .currencyCode = currency,
                               .points = {{.id = code + "-1", .customerPrice = 9.99}}});
    }
    QFile ladder(data_.filePath(QStringLiteral("apple_subscription_price_points.json")));
    ASSERT_TRUE(ladder.open(QIODevice::WriteOnly));
    ladder.write(QByteArray::fromStdString(appleTerritoriesToAssetText(territories)));
    ladder.close();
    ladderFolder_ = data_.path().toStdString();
    buildApplication();
    ASSERT_FALSE(HasFatalFailure());
    // The shell shows once start-up has run.
    QAbstractButton* entry = nullptr;
    for (int turn = 0; turn < 200 && entry == nullptr; ++turn) {
        test::runOneTurn();
        entry = app_->findChild<QAbstractButton*>(QStringLiteral("workspace-price-strategies"));
    }
    ASSERT_NE(entry, nullptr);
    entry->click();
    StrategyListScreen* list = shownPage<StrategyListScreen>(*app_);
    ASSERT_NE(list, nullptr);
    screenshot("strategies-01-list");

    app_->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* nordics = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(nordics, nullptr);
    typeName(*nordics, QStringLiteral("Nordics"));
    typeFactor(*nordics, "SWE", "0.9");
    typeFactor(*nordics, "NOR", "0.85");
    screenshot("strategies-02-nordics-typed");
    nordics->saveButton()->click();
    ASSERT_NE(shownPage<StrategyListScreen>(*app_), nullptr);
    screenshot("strategies-03-nordics-saved");

    list->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* bigMac = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(bigMac, nullptr);
    typeName(*bigMac, QStringLiteral("Big Mac"));
    QComboBox* source = bigMac->sourceSelector();
    source->setCurrentIndex(source->findData(QStringLiteral("bigmac")));
    emit source->activated(source->currentIndex());
    const std::map<std::string, double> bigMacFactors = bigMac->controller().factors();
    // Every territory of the ladder that the index holds.
    EXPECT_EQ(bigMacFactors.size(), 9U);
    screenshot("strategies-04-bigmac-loaded");
    bigMac->saveButton()->click();
    ASSERT_NE(shownPage<StrategyListScreen>(*app_), nullptr);

    list->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* exporter = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(exporter, nullptr);
    source = exporter->sourceSelector();
    const int bigMacRow = source->findText(
        localization_->trKey(QStringLiteral("custom_strategy"), {{QStringLiteral("name"), QStringLiteral("Big Mac")}}));
    ASSERT_GE(bigMacRow, 0);
    source->setCurrentIndex(bigMacRow);
    emit source->activated(bigMacRow);
    typeName(*exporter, QStringLiteral("Big Mac"));
    exporter->findChild<QPushButton*>(QStringLiteral("download-template"))->click();
    for (int turn = 0; turn < 4; ++turn) {
        test::runOneTurn();
    }
    ASSERT_EQ(saveFileDialog_->requests.size(), 1U);
    screenshot("strategies-05-template-exported");
    exporter->findChild<AppPageHeader*>()->backButton()->click();
    ASSERT_NE(shownPage<StrategyListScreen>(*app_), nullptr);

    filePicker_->queueFile("strategy_template.csv", saveFileDialog_->requests[0].bytes);
    list->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* imported = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(imported, nullptr);
    imported->findChild<QPushButton*>(QStringLiteral("import-template"))->click();
    for (int turn = 0; turn < 4; ++turn) {
        test::runOneTurn();
    }
    // The template carries each factor to four decimals.
    std::map<std::string, double> templateFactors;
    for (const auto& [code, factor] : bigMacFactors) {
        templateFactors[code] = parseDouble(formatFactor(factor)).value();
    }
    EXPECT_EQ(imported->controller().factors(), templateFactors);
    EXPECT_EQ(imported->nameField()->text(), QStringLiteral("Big Mac"));
    screenshot("strategies-06-template-imported");
    typeName(*imported, QStringLiteral("Big Mac from file"));
    imported->saveButton()->click();
    ASSERT_NE(shownPage<StrategyListScreen>(*app_), nullptr);
    screenshot("strategies-07-three-strategies");

    const std::vector<CustomStrategy> stored = scope_->customStrategiesProvider().state().requireValue();
    ASSERT_EQ(stored.size(), 3U);
    std::map<std::string, std::map<std::string, double>> byName;
    for (const CustomStrategy& strategy : stored) {
        byName[strategy.name] = strategy.factors;
    }
    EXPECT_EQ(byName["Nordics"], (std::map<std::string, double>{{"NOR", 0.85}, {"SWE", 0.9}}));
    EXPECT_EQ(byName["Big Mac"], bigMacFactors);
    EXPECT_EQ(byName["Big Mac from file"], templateFactors);
    EXPECT_EQ(list->findChildren<StrategyItemCard*>().size(), 3);
}

}  // namespace
}  // namespace ferrolin
