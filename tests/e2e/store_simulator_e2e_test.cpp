// The whole application against the store simulator over real HTTP on loopback: the root view
// offscreen, the Google Play account saved through the connections controller, the catalogue
// sync through the scope's providers, one product's prices read through its store client, and
// one price written through the application's own writer and read back.
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/ferrolin_app.h"
#include "app/onboarding_flag.h"
#include "app/routes.h"
#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "data/local_db/failing_disk_vfs.h"
#include "data/local_db/local_database.h"
#include "fakes/fake_platform_services.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/task_test_support.h"
#include "foundation/bidi_text.h"
#include "foundation/clock.h"
#include "foundation/csv.h"
#include "foundation/json.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/write_outcome.h"
#include "logic/dashboard/dashboard_rules.h"
#include "logic/number_entry.h"
#include "logic/pricing_editor/google_price_cell.h"
#include "logic/pricing_editor/price_history_model.h"
#include "logic/product_write_operation.h"
#include "logic/store_price_range.h"
#include "logic/strategy_template_service.h"
#include "logic/us_pacific_calendar.h"
#include "models/apple_introductory_offer.h"
#include "models/audit_log_entry.h"
#include "models/dashboard_snapshot.h"
#include "models/iso_mappings.h"
#include "models/pricing_draft.h"
#include "models/pricing_entity_key.h"
#include "models/pricing_models.h"
#include "models/stored_user_text.h"
#include "services/app_lifecycle.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_ladder_command.h"
#include "services/google/google_client.h"
#include "services/google/google_play_products.h"
#include "services/http/qt_http_client.h"
#include "services/preferences_service.h"
#include "services/progress_service.h"
#include "services/service_hosts.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/sleeper.h"
#include "state/app_metadata_notifier.h"
#include "state/app_scope.h"
#include "state/apps/app_detail_controller.h"
#include "state/apps/app_list_controller.h"
#include "state/audit_log_controller.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/change_history/audit_log_screen_controller.h"
#include "state/competitor/competitor_analysis_controller.h"
#include "state/competitor/competitor_watch_detail_controller.h"
#include "state/competitor_watch_controller.h"
#include "state/computed.h"
#include "state/connections/connection_form_controller.h"
#include "state/connections_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/dashboard/dashboard_screen_controller.h"
#include "state/home_navigation.h"
#include "state/package_list_model.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/price_preview/price_preview_controller.h"
#include "state/pricing_editor/audit_entry_details_model.h"
#include "state/pricing_editor/intro_offer_model.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/product_prices/audit_rollback.h"
#include "state/product_prices/product_price_writer.h"
#include "state/settings/settings_services.h"
#include "state/state_cell.h"
#include "state/state_test_support.h"
#include "state/strategies/strategy_editor_controller.h"
#include "support/offline_pricing.h"
#include "support/time_scale.h"
#include "ui/apps/app_detail_screen.h"
#include "ui/apps/app_list_screen.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/bulk_pricing/sections/bulk_workspace_sections.h"
#include "ui/bulk_pricing/sections/preview_panel.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"
#include "ui/bulk_pricing/sections/product_table.h"
#include "ui/bulk_pricing/sections/product_table_model.h"
#include "ui/change_history/audit_log_list.h"
#include "ui/change_history/audit_log_screen.h"
#include "ui/change_history/audit_log_widgets.h"
#include "ui/competitor/competitor_analysis_screen.h"
#include "ui/competitor/competitor_watch_screens.h"
#include "ui/connections/apple_connection_form.h"
#include "ui/connections/connection_field.h"
#include "ui/connections/connections_screen.h"
#include "ui/connections/google_connection_form.h"
#include "ui/dashboard/dashboard_screen.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/async_list_model.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/shown_texts.h"
#include "ui/design_system/wheel_support.h"
#include "ui/help/help_screen.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/onboarding/onboarding_screen.h"
#include "ui/onboarding/pages/connection_page.h"
#include "ui/onboarding/pages/onboarding_intro_page.h"
#include "ui/onboarding/widgets/onboarding_demo.h"
#include "ui/onboarding/widgets/onboarding_pager.h"
#include "ui/onboarding/widgets/onboarding_step_header.h"
#include "ui/onboarding/widgets/platform_card.h"
#include "ui/price_preview/price_preview_screen.h"
#include "ui/price_preview/price_preview_sections.h"
#include "ui/pricing_editor/audit_entry_details_sheet.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/draft_banner.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/intro_offer_widgets.h"
#include "ui/pricing_editor/intro_territory_list.h"
#include "ui/pricing_editor/price_history_section.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/screen_action.h"
#include "ui/screen_context.h"
#include "ui/settings/language_selection_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/strategies/strategy_editor_screen.h"
#include "ui/strategies/strategy_list_screen.h"
#include "ui/widgets/app_toast_host.h"
#include "ui/widgets/google_package_manager_card.h"
#include "ui/widgets/price_ending_select.h"
#include "ui/widgets/searchable_price_select.h"
#include "ui/widgets/strategy_picker_sheet.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// These runs share the machine with the rest of the suite, and a single step (a read of every
// territory's ladder, a write of 175 prices) is many times a unit test's work. Their bounds only end
// a hang, so they are three times as long as a unit test's unless a run sets the scale itself.
[[maybe_unused]] const bool kLongerBoundsForWholeRuns = [] {
    if (!qEnvironmentVariableIsSet("FERROLIN_TEST_TIME_SCALE")) {
        qputenv("FERROLIN_TEST_TIME_SCALE", QByteArray::number(3.0 * test::timeScale()));
    }
    return true;
}();

// True once the price history lists `count` entries and none of them is still in progress: a
// write's entry is listed before the store is asked.
bool historySettled(const PriceHistorySection& history, std::size_t count)
{
    return history.items().size() == count
        && std::ranges::all_of(history.items(), [](const AuditHistoryListItem* item) {
               return item->badge()->tone() != AppStatusTone::info;
           });
}

// The system's time, moved on by as much as a test adds.
class MovableClock : public Clock {
public:
    [[nodiscard]] DateTime now() const override { return DateTime::nowUtc().addSeconds(offsetSeconds); }
    std::int64_t offsetSeconds = 0;
};

// Lets queued work and the frames after it run.
void settleE2e()
{
    for (int turn = 0; turn < 8; ++turn) {
        QApplication::processEvents();
        test::runOneTurn();
    }
}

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
        while (!output.contains("READY\n") && simulator_.waitForReadyRead(test::scaledMs(std::chrono::seconds(20)))) {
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
        simulator_.waitForFinished(test::scaledMs(std::chrono::seconds(5)));
    }

    // With `userLadders`, the application reads the user's own ladder file from a folder of the
    // data directory instead of the shipped ladders.
    // Without `pastOnboarding` the profile is fresh and the window opens on onboarding.
    void buildApplication(const QStringList& simulatorOptions = {}, bool userLadders = false,
                          bool pastOnboarding = true)
    {
        startSimulator(simulatorOptions);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        if (userLadders && !ladderFolder_) {
            ladderFolder_ = std::filesystem::path(data_.filePath("ladders").toStdString());
            ASSERT_NO_FATAL_FAILURE(exportLadders(*ladderFolder_));
        }
        // Past onboarding unless asked otherwise, so the home shell is what the screenshots
        // show. The flag lives in the preferences store, as in the application.
        if (pastOnboarding) {
            preferences_.setBool(kHasCompletedOnboardingKey, true);
        }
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
        overrides.database
            = std::make_shared<LocalDatabase>(data_.filePath("ferrolin.db").toStdString(), nullptr, databaseVfs_);
        overrides.secureStore = secureStore_;
        overrides.errorLogger = errors_;
        overrides.clipboard = clipboard_;
        overrides.urlOpener = std::make_shared<FakeUrlOpener>();
        overrides.usageEvents = std::make_shared<RecordingQuentraService>();
        // Without an API key: the workflows tab's Google Play switch settles on its default.
        overrides.remoteConfigService = test::offlineRemoteConfig();
        overrides.filePicker = filePicker_;
        overrides.saveFileDialog = saveFileDialog_;
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        // The user's own ladder files, when a test wrote some.
        overrides.ladderFolder = ladderFolder_;
        overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferences_);
        overrides.dashboardNow = dashboardNow_;
        // As at start-up: the window's operation cards follow the service the writers report to,
        // and what the services word for the user is in the chosen language.
        overrides.progressService = std::shared_ptr<ProgressService>(std::shared_ptr<void>(), &progress_);
        overrides.messageTranslator = localization_->messageTranslator();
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
        // Toasts keep their own time (see screenshot()): the window's toast host is made here,
        // before the window makes its own.
        static_cast<void>(AppToastHost::of(app_->window(), toastSleeper_));
        app_->resize(1000, 720);
        app_->show();
    }

    // The user's own ladder files, exported from the simulator's App Store account by the
    // ladder command, as a user runs it; for the territories the tests step through only, since
    // every territory's reads would take most of a test's time.
    void exportLadders(const std::filesystem::path& folder)
    {
        const char* const steppedThrough[] = {"USA", "FRA", "DEU", "GBR", "JPN", "CHE"};
        Json territories = Json::array();
        const Json shipped = parseJson(assets_.loadString(kTerritoryListAsset));
        for (const Json& territory : shipped.at("territories")) {
            if (std::ranges::find(steppedThrough, territory.at("code").get<std::string>())
                != std::end(steppedThrough)) {
                territories.push_back(territory);
            }
        }
        MemoryAssetBundle assets;
        assets.put(kTerritoryListAsset, compactText(Json{{"territories", territories}}));
        QNetworkAccessManager network;
        QtHttpClient http(&network);
        TimerSleeper sleeper;
        LogLineErrorLogger errorLogger;
        std::ostringstream out;
        std::ostringstream err;
        AppleLadderCommandEnvironment environment{.http = http,
                                                  .sleeper = sleeper,
                                                  .clock = clock_,
                                                  .errorLogger = errorLogger,
                                                  .assets = assets,
                                                  .defaultOutputFolder = folder,
                                                  .out = out,
                                                  .err = err,
                                                  // The simulator's variables, as scripts/simulate exports them.
                                                  .variables = [this](std::string_view name) {
                                                      const auto found = environment_.find(std::string(name));
                                                      return found == environment_.end()
                                                          ? std::nullopt
                                                          : std::optional<std::string>(found->second);
                                                  }};
        std::vector<std::string> arguments{"export",
                                           "--issuer-id",
                                           environment_.at("SIMULATOR_APPLE_ISSUER_ID"),
                                           "--key-id",
                                           environment_.at("SIMULATOR_APPLE_KEY_ID"),
                                           "--private-key",
                                           environment_.at("SIMULATOR_APPLE_KEY_FILE"),
                                           "--out",
                                           folder.string()};
        const int status = waitFor(runAppleLadderCommand(std::move(arguments), environment), std::chrono::seconds(60));
        ASSERT_EQ(status, 0) << err.str();
        ASSERT_TRUE(std::filesystem::exists(folder / "apple_subscription_price_points.json"));
        ASSERT_TRUE(std::filesystem::exists(folder / "apple_non_renewing_price_points.json"));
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

    // What a page pushed over the shown application is built with.
    const ScreenContext& pageContext()
    {
        editorContext_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                       .localization = *localization_,
                                                                       .notifications = notifications_,
                                                                       .navigator = app_->navigator(),
                                                                       .routes = Routes::application()});
        return *editorContext_;
    }

    // The product's editor pushed through the route table, once it shows the product's prices.
    PricingEditorScreen* openEditor(const PricingEntity& entity)
    {
        showRoute(app_.get(), pageContext(), kPricingEditorRoute,
                  {{QStringLiteral("entityId"), QString::fromStdString(entity.id)},
                   {QStringLiteral("connectionId"), QString::fromStdString(entity.connectionId.value_or(""))}});
        auto* editor = qobject_cast<PricingEditorScreen*>(app_->navigator().currentPage());
        if (editor == nullptr) {
            return nullptr;
        }
        const bool shown = QTest::qWaitFor(
            [editor] {
                return editor->shown() == PricingEditorScreen::Shown::editor
                    && !editor->controller().view().territoryList.rows.empty();
            },
            test::scaledMs(std::chrono::seconds(30)));
        return shown ? editor : nullptr;
    }

    static const StandardTerritoryRow* editorRow(const PricingEditorScreen& editor, const std::string& iso3)
    {
        for (const StandardTerritoryRow& row : editor.controller().view().territoryList.rows) {
            if (row.iso3 == iso3) {
                return &row;
            }
        }
        return nullptr;
    }

    // Corrects the editor's prices; whether France's computed price (with its explanation) came.
    static bool correctPrices(PricingEditorScreen& editor)
    {
        editor.correctButton()->click();
        return QTest::qWaitFor(
            [&editor] {
                const StandardTerritoryRow* france = editorRow(editor, "FRA");
                return france != nullptr && france->explanationAvailable;
            },
            test::scaledMs(std::chrono::seconds(30)));
    }

    // The seeded "Pro Monthly" open in the editor once its scheduled changes have been read.
    void openScheduledProMonthly(PricingEntity& product, PricingEditorScreen*& editor)
    {
        ASSERT_NO_FATAL_FAILURE(openAppleProduct("com.example.trailnote.pro.monthly", product, editor));
        ASSERT_TRUE(waitUntil([editor] { return editor->controller().view().scheduledChangeCount > 0; }));
    }

    // A product of the simulator's App Store account open in the editor, its catalogue synced.
    void openAppleProduct(const std::string& productId, PricingEntity& product, PricingEditorScreen*& editor)
    {
        ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
        const RefreshStatus status
            = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::apple), std::chrono::seconds(60));
        ASSERT_TRUE(status.success);
        const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
        const auto found
            = std::ranges::find(entities, std::optional<std::string>(productId), &PricingEntity::storeProductId);
        ASSERT_NE(found, entities.end());
        product = *found;
        editor = openEditor(product);
        ASSERT_NE(editor, nullptr);
    }

    // A territory moved by its price sheet to a point of its ladder other than the shown and the
    // store's prices; the point, once the row shows it.
    std::optional<ApplePricePoint> overrideTerritory(PricingEditorScreen& editor, const PricingEntity& product,
                                                     const std::string& iso3)
    {
        const StandardTerritoryRow* shown = editorRow(editor, iso3);
        if (shown == nullptr || !shown->appleCell) {
            return std::nullopt;
        }
        const std::vector<AppleTerritory>& ladders
            = scope_->assetRepositoryProvider().loadAppleTerritoriesFor(product.type);
        const auto ladder = std::ranges::find(ladders, iso3, &AppleTerritory::countryCode);
        if (ladder == ladders.end()) {
            return std::nullopt;
        }
        const auto other = std::ranges::find_if(ladder->points, [shown](const ApplePricePoint& point) {
            return std::abs(point.customerPrice - shown->appleCell->newPrice) > 0.5
                && std::abs(point.customerPrice - shown->storePrice.amount) > 0.5;
        });
        if (other == ladder->points.end()) {
            return std::nullopt;
        }
        const ApplePricePoint chosen = *other;
        AppOverlayAnswers::answerNextSheet(QVariant(QString::fromStdString(chosen.id.str())));
        editor.activateRow(QString::fromStdString(iso3), TerritoryRowPart::priceCell);
        const bool picked = QTest::qWaitFor(
            [&editor, &chosen, &iso3] {
                const StandardTerritoryRow* row = editorRow(editor, iso3);
                return row != nullptr && row->appleCell && row->appleCell->newPrice == chosen.customerPrice;
            },
            test::scaledMs(std::chrono::seconds(5)));
        AppOverlayAnswers::reset();
        return picked ? std::optional(chosen) : std::nullopt;
    }

    std::optional<ApplePricePoint> overrideFrance(PricingEditorScreen& editor, const PricingEntity& product)
    {
        return overrideTerritory(editor, product, "FRA");
    }

    // The yearly plan, which has nothing scheduled, with France moved to another point once the
    // computation has come, so that the set applied is the set reviewed.
    void openYearlyWithFranceOverridden(PricingEntity& product, PricingEditorScreen*& editor, ApplePricePoint& france)
    {
        ASSERT_NO_FATAL_FAILURE(openAppleProduct("com.example.trailnote.pro.yearly", product, editor));
        ASSERT_TRUE(waitUntil([editor] { return editor->controller().computation().has_value(); }));
        const std::optional<ApplePricePoint> chosen = overrideFrance(*editor, product);
        ASSERT_TRUE(chosen);
        france = *chosen;
    }

    // The revert dialog of the editor's card with exactly these territories ticked.
    RevertTerritoriesDialog* chooseRevertTerritories(PricingEditorScreen& editor, const std::set<QString>& territories)
    {
        editor.upcomingChangesCard()->revertButton()->click();
        if (!waitUntil([this] { return app_->findChild<RevertTerritoriesDialog*>() != nullptr; })) {
            return nullptr;
        }
        auto* dialog = app_->findChild<RevertTerritoriesDialog*>();
        dialog->toggleButton()->click();
        for (QCheckBox* box : dialog->checkBoxes()) {
            box->setChecked(territories.contains(box->property("territory").toString()));
        }
        return dialog;
    }

    void startOver()
    {
        app_.reset();
        scope_.reset();
        showApplication();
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

    // The form's "Test and save" brought into view, as the user scrolls to press it.
    static void scrollToTestAndSave(QWidget& form)
    {
        QWidget* button = form.findChild<QWidget*>(QStringLiteral("connections-test-and-save"));
        ASSERT_NE(button, nullptr);
        for (QWidget* parent = button->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            if (auto* view = qobject_cast<QScrollArea*>(parent)) {
                view->ensureWidgetVisible(button);
                break;
            }
        }
        test::runOneTurn();
    }

    // The simulator's App Store key saved through the connections screen's form.
    void submitAppleForm(ConnectionsScreen& screen)
    {
        screen.selectTab(0);
        auto* apple = dynamic_cast<AppleConnectionForm*>(screen.form());
        ASSERT_NE(apple, nullptr);
        ASSERT_NO_FATAL_FAILURE(fillAppleForm(*apple));
        scrollToTestAndSave(*apple);
        waitFor(apple->submit(), std::chrono::seconds(30));
        ASSERT_EQ(apple->controller().listedAccounts().size(), 1U);
    }

    // The simulator's service account saved through the connections screen's form, then its
    // package names found and saved; the account.
    AppConnection submitGoogleForm(ConnectionsScreen& screen, std::string& serviceAccount)
    {
        screen.selectTab(1);
        auto* google = dynamic_cast<GoogleConnectionForm*>(screen.form());
        if (google == nullptr) {
            ADD_FAILURE() << "no Google Play form";
            return {};
        }
        QFile googleKey(QString::fromStdString(environment_.at("SIMULATOR_GOOGLE_KEY_FILE")));
        EXPECT_TRUE(googleKey.open(QIODevice::ReadOnly));
        serviceAccount = googleKey.readAll().toStdString();
        filePicker_->queueFile("service-account.json", serviceAccount);
        google->findChild<QPushButton*>(QStringLiteral("connections-load-key-file"))->click();
        test::runOneTurn();
        scrollToTestAndSave(*google);
        waitFor(google->submit(), std::chrono::seconds(30));
        if (google->controller().listedAccounts().size() != 1U) {
            ADD_FAILURE() << "the Google Play account was not saved";
            return {};
        }
        const AppConnection saved = google->controller().listedAccounts().front();
        test::runOneTurn();
        GooglePackageManagerCard* card = google->packageCard(saved.id);
        if (card == nullptr) {
            ADD_FAILURE() << "no package card";
            return saved;
        }
        waitFor(card->model().load());
        waitFor(card->discover(), std::chrono::seconds(30));
        EXPECT_FALSE(card->model().packages().empty());
        waitFor(card->save());
        return saved;
    }

    // The simulator's App Store key typed into the form, its .p8 loaded through the picker.
    void fillAppleForm(AppleConnectionForm& form)
    {
        QFile appleKey(QString::fromStdString(environment_.at("SIMULATOR_APPLE_KEY_FILE")));
        ASSERT_TRUE(appleKey.open(QIODevice::ReadOnly));
        form.keyIdField()->setText(QString::fromStdString(environment_.at("SIMULATOR_APPLE_KEY_ID")));
        form.issuerIdField()->setText(QString::fromStdString(environment_.at("SIMULATOR_APPLE_ISSUER_ID")));
        filePicker_->queueFile("AuthKey.p8", appleKey.readAll().toStdString());
        form.findChild<QPushButton*>(QStringLiteral("connections-load-key-file"))->click();
        test::runOneTurn();
        ASSERT_FALSE(form.privateKeyField()->text().isEmpty());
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

    // The workflows tab over the store's account, its catalogue synced from the simulator (started
    // with `simulatorOptions`).
    void openBulkWorkspace(StorePlatform platform, BulkPricingScreen*& screen, const QStringList& simulatorOptions = {})
    {
        ASSERT_NO_FATAL_FAILURE(buildApplication(simulatorOptions));
        if (platform == StorePlatform::apple) {
            ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
        } else {
            ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
        }
        const RefreshStatus status
            = waitFor(scope_->pricingEntitiesProvider().refresh(platform), std::chrono::seconds(60));
        ASSERT_TRUE(status.success) << (status.issues.empty() ? "" : status.issues.front().error.message);
        HomeShell* shell = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shell = app_->findChild<HomeShell*>()) != nullptr; }));
        shell->select(indexOf(HomeTab::workflows));
        screen = shell->tabPage(HomeTab::workflows)->findChild<BulkPricingScreen*>();
        ASSERT_NE(screen, nullptr);
    }

    // The bulk workspace, chosen in the home shell once it shows; null without one.
    BulkPricingScreen* bulkTab()
    {
        HomeShell* shell = nullptr;
        if (!waitUntil([&] { return (shell = app_->findChild<HomeShell*>()) != nullptr; })) {
            return nullptr;
        }
        shell->select(indexOf(HomeTab::workflows));
        return shell->tabPage(HomeTab::workflows)->findChild<BulkPricingScreen*>();
    }

    // The Google Play products of every account listed in the bulk workspace, as a user picks them.
    void listEveryGoogleProduct(BulkPricingScreen& screen)
    {
        BulkPricingScreenController& controller = screen.controller();
        ASSERT_TRUE(waitUntil([&] { return controller.googleOffered() && controller.catalogue().hasData(); }));
        controller.selectPlatform(StorePlatform::google);
        ASSERT_TRUE(waitUntil([&] { return !controller.apps().empty(); }));
        screen.exportPanel()->scopeButton(BulkExportScope::allAccounts)->click();
    }

    // The settings tab, chosen in the home shell; null without a shell.
    SettingsScreen* settingsTab()
    {
        HomeShell* shell = app_->homeShell();
        if (shell == nullptr) {
            return nullptr;
        }
        shell->select(indexOf(HomeTab::settings));
        settleE2e();
        return qobject_cast<SettingsScreen*>(shell->tabPage(HomeTab::settings));
    }

    void screenshot(const QString& step)
    {
        for (int turn = 0; turn < 4; ++turn) {
            test::runOneTurn();
        }
        EXPECT_TRUE(app_->grab().save(screenshots_ + "/e2e-" + step + ".png"));
        const QStringList covered = controlsUnderTray();
        EXPECT_TRUE(covered.isEmpty()) << step.toStdString() << ": " << covered.join(u", ").toStdString();
        // Toasts show one after another: each waiting one has its turn and goes.
        for (int turn = 0; turn < 10 && app_->findChild<AppToast*>() != nullptr; ++turn) {
            toastSleeper_.advance(std::chrono::seconds(10));
            test::runOneTurn();
        }
        progressSleeper_.advance(std::chrono::seconds(10));
        test::runOneTurn();
    }

    // The pointer comes to rest at `at`, in the window's coordinates; the widgets on its way hear
    // of it as of the user's pointer.
    void restPointerAt(QPoint at)
    {
        QCursor::setPos(app_->mapToGlobal(at));
        QTest::mouseMove(app_->windowHandle(), at);
        settleE2e();
    }

    [[nodiscard]] QRect rectInWindow(const QWidget& widget) const
    {
        return {widget.mapTo(app_.get(), QPoint(0, 0)), widget.size()};
    }

    // The operation cards that show now.
    [[nodiscard]] std::vector<OperationCard*> shownCards() const
    {
        std::vector<OperationCard*> shown;
        for (OperationCard* card : app_->findChildren<OperationCard*>()) {
            if (card->isVisible()) {
                shown.push_back(card);
            }
        }
        return shown;
    }

    // What the cards that show say cut, and where one stands outside the page's lower half.
    [[nodiscard]] QStringList cardFaults() const
    {
        QStringList faults;
        for (const OperationCard* card : shownCards()) {
            faults << test::cutTexts(*card);
            if (rectInWindow(*card).top() < app_->height() / 2) {
                faults << QStringLiteral("a card stands at y=%1").arg(rectInWindow(*card).top());
            }
        }
        return faults;
    }

    // A shot of the window as it is, with nothing moved on.
    void stillShot(const QString& step) const
    {
        test::runOneTurn();
        EXPECT_TRUE(app_->grab().save(screenshots_ + "/e2e-" + step + ".png"));
    }

    // The controls the user can see that a card stands over, named for the report; a control is
    // what the tray itself keeps free (shownControls). A toast has its one place instead: where
    // one stands elsewhere, or over a card, that is named too.
    [[nodiscard]] QStringList controlsUnderTray() const
    {
        const QWidget* window = app_.get();
        const AppModalBarrier* dialog = nullptr;
        for (const AppModalBarrier* barrier : app_->findChildren<AppModalBarrier*>()) {
            dialog = barrier->isVisible() ? barrier : dialog;
        }
        std::vector<const QWidget*> toasts;
        for (const AppToast* toast : app_->findChildren<AppToast*>()) {
            if (toast->isVisible()) {
                toasts.push_back(toast);
            }
        }
        // Under an open dialog the cards stand on the page's layer, below the dialog's.
        std::vector<const QWidget*> cards;
        for (const QWidget* column : app_->findChildren<QWidget*>(QStringLiteral("backgroundOperations"))) {
            if (column->isVisible() && dialog == nullptr) {
                cards.push_back(column);
            }
        }
        std::vector<const QWidget*> tray = toasts;
        tray.insert(tray.end(), cards.begin(), cards.end());
        QStringList covered;
        const QWidget& root = dialog != nullptr ? static_cast<const QWidget&>(*dialog) : *window;
        for (const AppControlArea& control : shownControls(root, *window, tray)) {
            for (const QWidget* part : cards) {
                if (control.rect.intersects(rectInWindow(*part))) {
                    covered.push_back(controlName(control));
                }
            }
        }
        // A toast stands at the end edge of the page the tray stands on, or of the window over a
        // dialog.
        const AppBottomTray* bottomTray = AppBottomTray::find(window);
        const QRect ground = dialog == nullptr && bottomTray != nullptr && bottomTray->page() != nullptr
            ? rectInWindow(*bottomTray->page()) & window->rect()
            : window->rect();
        for (const QWidget* toast : toasts) {
            const QRect shown = rectInWindow(*toast);
            const bool atItsEnd = window->layoutDirection() == Qt::RightToLeft
                ? shown.left() == ground.left() + AppBottomTray::kEdgeMargin
                : shown.right() == ground.right() - AppBottomTray::kEdgeMargin;
            if (!atItsEnd) {
                covered.push_back(QStringLiteral("a toast away from the foot's end corner at x=%1").arg(shown.x()));
            }
            for (const QWidget* part : cards) {
                if (shown.intersects(rectInWindow(*part))) {
                    covered.push_back(QStringLiteral("the cards, under a toast"));
                }
            }
        }
        return covered;
    }

    // Waits until the bulk workspace shows its preview's rows with each product's outcome; the
    // page itself stays where the user left it; false when they never show.
    static bool bulkResultsShown(const BulkPricingScreen& screen)
    {
        const auto shown = [&screen] {
            const std::vector<PreviewRow*> rows = screen.previewPanel()->rows();
            return !rows.empty() && rows.front()->isVisible() && screen.previewPanel()->summaryBox()->isVisible();
        };
        return waitUntil(shown, std::chrono::seconds(5));
    }

    // Whether the bulk workspace is done with its preview: nothing running, every row shown and
    // every row's revert state known.
    static bool previewSettled(const BulkPricingScreen& screen)
    {
        const std::vector<PreviewRow*> rows = screen.previewPanel()->rows();
        return !screen.controller().isBusy() && !rows.empty() && std::ranges::all_of(rows, [](const PreviewRow* row) {
            return row->isVisible() && row->status() != RevertStatus::checking;
        });
    }

    // Where each of `widgets` stands in the window now: its top left corner (a widget may grow or
    // shrink where it stands).
    [[nodiscard]] std::vector<QPoint> placesOf(const std::vector<const QWidget*>& widgets) const
    {
        std::vector<QPoint> places;
        for (const QWidget* widget : widgets) {
            places.push_back(rectInWindow(*widget).topLeft());
        }
        return places;
    }

    // How waiting for an editor's write went: whether it ended, and whether the update overlay
    // showed on the way.
    struct OverlaidWait {
        bool ended = false;
        bool overlaid = false;
    };

    // Waits, a minute at most, until `done` holds and the editor is no longer busy, taking the
    // screenshot `step` the first time the editor shows its update overlay.
    template <typename Done>
    OverlaidWait waitShowingTheOverlay(PricingEditorScreen& editor, const QString& step, Done done)
    {
        OverlaidWait wait;
        wait.ended = waitUntil(
            [&] {
                if (!wait.overlaid && editor.updatingOverlay() != nullptr) {
                    wait.overlaid = true;
                    screenshot(step);
                }
                return done() && !editor.controller().view().isBusy;
            },
            std::chrono::seconds(180));
        return wait;
    }

    // The simulator's request log: the one the whole run records into, or the test's own, which
    // `options` then asks the simulator for.
    QString simulatorRecord(QStringList& options) const
    {
        QString record = qEnvironmentVariable("FERROLIN_SIMULATOR_RECORD");
        if (record.isEmpty()) {
            record = data_.filePath("requests.jsonl");
            options << "--record" << record;
        }
        return record;
    }

    // Runs the event loop until `done` holds, for at most `limit` (scaled for a slower build);
    // whether it came to hold.
    template <typename Done>
    static bool waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const QDeadlineTimer deadline(test::scaledBound(limit));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return done();
    }

    QProcess simulator_;
    QTemporaryDir keys_;
    QTemporaryDir data_;
    // The SQLite VFS the database file opens through; empty for the platform's own.
    std::string databaseVfs_;
    QString screenshots_;
    std::map<std::string, std::string> environment_;
    static constexpr const char* kTerritoryListAsset = "assets/data/apple_territories.json";
    QtResourceAssetBundle assets_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<Localization> localization_;
    InMemoryKeyValueStore preferences_;
    PreferencesService preferencesService_{preferences_};
    AppLifecycle lifecycle_;
    SystemClock clock_;
    ManualSleeper sleeper_;
    // Finished operations keep their own time too: a success's card is gone a step later.
    ManualSleeper progressSleeper_;
    ProgressService progress_{clock_, progressSleeper_};
    std::shared_ptr<InMemorySecureTokenStore> secureStore_ = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> errors_ = std::make_shared<RecordingErrorLogger>();
    // The user's own exported ladders; none unless a test writes some.
    std::optional<std::filesystem::path> ladderFolder_;
    std::shared_ptr<FakeFilePicker> filePicker_ = std::make_shared<FakeFilePicker>();
    std::shared_ptr<FakeSaveFileDialog> saveFileDialog_ = std::make_shared<FakeSaveFileDialog>();
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    std::shared_ptr<MovableClock> dashboardNow_ = std::make_shared<MovableClock>();
    test::SettingsServices settingsServices_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<FerrolinApp> app_;
    // Toasts keep their own time: a user takes some seconds between one step and the next, so a
    // toast of an earlier step is gone by the next shot (see screenshot()).
    ManualSleeper toastSleeper_;
    NotificationService notifications_{toastSleeper_};
    std::unique_ptr<ScreenContext> editorContext_;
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
    // Priced in every region Google Play sells in, as a product made in the Play Console is.
    EXPECT_EQ(byRegion.size(), 175U);
    screenshot("04-prices-read");

    // Google applies a base plan's new regional price to new purchases at once.
    GoogleStorePriceUpdateResultAdapter writer(scope_->googleClientProvider(), clock_);
    const StorePriceUpdateResult written = waitFor(
        writer.updatePricesWithResult(*monthly, "e2e-google-write", {changedRow("US", "USA", "USD", 4.99, 5.49)}),
        std::chrono::seconds(30));
    EXPECT_TRUE(written.allWritten()) << describe(written.rowResults.front());
    std::map<std::string, StorePrice> readBack;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30))) {
        readBack[price.territoryCode] = price;
    }
    EXPECT_EQ(readBack["US"], (StorePrice{.territoryCode = "US", .currencyCode = "USD", .amount = 5.49}));
    EXPECT_EQ(readBack["JP"], byRegion["JP"]);
    screenshot("05-price-written");

    // A one-time product's purchase option is written with one PATCH of the whole product.
    const auto maps = std::find_if(entities->begin(), entities->end(),
                                   [](const PricingEntity& entity) { return entity.storeProductId == "offline_maps"; });
    ASSERT_NE(maps, entities->end());
    const StorePriceUpdateResult mapsWritten = waitFor(
        writer.updatePricesWithResult(*maps, "e2e-google-one-time-write", {changedRow("US", "USA", "USD", 2.99, 3.49)}),
        std::chrono::seconds(30));
    EXPECT_TRUE(mapsWritten.allWritten()) << describe(mapsWritten.rowResults.front());
    std::map<std::string, StorePrice> mapsPrices;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(*maps), std::chrono::seconds(30))) {
        mapsPrices[price.territoryCode] = price;
    }
    EXPECT_EQ(mapsPrices["US"].amount, 3.49);
}

// Google Play takes a write whose answer is lost on the way back, and the read after it fails
// too: what the store kept is not known, and the dashboard and the card say so. Opening the
// product reads its prices: the store holds them, so its lines settle as written, the entry says
// when, and the item and the card go.
TEST_F(StoreSimulatorEndToEndTest, AWriteWhoseAnswerWasLostSettlesWhenTheProductIsNextRead)
{
    const QString product = QStringLiteral("/androidpublisher/v3/applications/com.example.trailnote/");
    // The write reads the product once before its PATCH; the read after the lost answer fails with
    // every retry.
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "PATCH:" + product + "onetimeproducts/offline_maps=lost",
                                              "--fail", "GET:" + product + "oneTimeProducts/offline_maps=500x3@1"}));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60));
    ASSERT_TRUE(status.success);
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto maps
        = std::ranges::find(entities, std::optional<std::string>("offline_maps"), &PricingEntity::storeProductId);
    ASSERT_NE(maps, entities.end());

    const std::string operationId = priceUpdateOperationId(*maps) + "::e2e";
    ProductPriceWriteRequest request{
        .start = ProductWriteStart{.entity = *maps, .operationId = operationId, .title = "Offline Maps"},
        .rows = {changedRow("US", "USA", "USD", 2.99, 3.49), changedRow("GB", "GBR", "GBP", 2.49, 2.99)},
        .audit = StoreWriteAuditInput{.strategyLabel = "manual"}};
    const ProductPriceWriteResult written
        = waitFor(scope_->productPriceWriterProvider().writePrices(std::move(request)), std::chrono::seconds(60));
    EXPECT_EQ(written.outcome.kind, WriteOutcomeKind::unknown);
    EXPECT_EQ(written.outcome.unknown, 2);

    const auto entry = [this] {
        const std::vector<AuditLogEntry> history = scope_->databaseProvider().loadAuditLogs(1);
        return history.empty() ? AuditLogEntry{} : history.front();
    };
    const std::string entryId = entry().id;
    ASSERT_EQ(entry().changes.size(), 2U);
    for (const AuditLogChange& line : entry().changes) {
        EXPECT_EQ(line.outcome.state, WriteLineState::unknown) << describe(line);
        EXPECT_EQ(line.settledAt, std::nullopt);
    }
    const auto dashboardItem = [this, &entryId] {
        const DashboardSnapshot* snapshot = scope_->dashboardSnapshotProvider().value().valueOrNull();
        return snapshot != nullptr
            && std::ranges::any_of(snapshot->actionItems,
                                   [&entryId](const DashboardActionItem& item) { return item.auditId == entryId; });
    };
    const auto cardListed = [this, &operationId] {
        return std::ranges::any_of(progress_.operations(),
                                   [&operationId](const ProgressState& state) { return state.id == operationId; });
    };
    EXPECT_TRUE(waitUntil(dashboardItem));
    EXPECT_TRUE(cardListed());
    // The store kept both prices: the answer was lost, not the write.
    std::map<std::string, double> held;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(*maps), std::chrono::seconds(30))) {
        held[price.territoryCode] = price.amount;
    }
    EXPECT_DOUBLE_EQ(held["US"], 3.49);
    EXPECT_DOUBLE_EQ(held["GB"], 2.99);
    screenshot("settle-01-unknown");

    PricingEditorScreen* editor = openEditor(*maps);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return std::ranges::all_of(entry().changes, [](const AuditLogChange& line) {
            return line.outcome.state == WriteLineState::written && line.settledAt.has_value();
        });
    })) << describe(entry());
    EXPECT_EQ(entry().id, entryId);
    EXPECT_EQ(entry().status, AuditEntryStatus::done);
    EXPECT_TRUE(entry().success);
    EXPECT_TRUE(waitUntil([&] { return !dashboardItem(); }));
    EXPECT_FALSE(cardListed());
    screenshot("settle-02-settled");
    // Back on the dashboard, nothing of the write asks for the user.
    app_->navigator().pop();
    settleE2e();
    screenshot("settle-03-dashboard");
}

// The user dismisses the dashboard's item of a write whose answer was lost: the item goes, the
// change history still tells the write's lines unknown, and the next read of the product still
// settles them without the item coming back.
TEST_F(StoreSimulatorEndToEndTest, ADismissedUnknownWriteLeavesTheDashboardAndStillSettles)
{
    const QString product = QStringLiteral("/androidpublisher/v3/applications/com.example.trailnote/");
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "PATCH:" + product + "onetimeproducts/offline_maps=lost",
                                              "--fail", "GET:" + product + "oneTimeProducts/offline_maps=500x3@1"}));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    ASSERT_TRUE(
        waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60)).success);
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto maps
        = std::ranges::find(entities, std::optional<std::string>("offline_maps"), &PricingEntity::storeProductId);
    ASSERT_NE(maps, entities.end());
    ProductPriceWriteRequest request{
        .start = ProductWriteStart{.entity = *maps,
                                   .operationId = priceUpdateOperationId(*maps) + "::e2e",
                                   .title = "Offline Maps"},
        .rows = {changedRow("US", "USA", "USD", 2.99, 3.49), changedRow("GB", "GBR", "GBP", 2.49, 2.99)},
        .audit = StoreWriteAuditInput{.strategyLabel = "manual"}};
    ASSERT_EQ(waitFor(scope_->productPriceWriterProvider().writePrices(std::move(request)), std::chrono::seconds(60))
                  .outcome.kind,
              WriteOutcomeKind::unknown);
    const AuditLogEntry written = scope_->databaseProvider().loadAuditLogs(1).front();
    const std::string itemId = "audit-failure::" + written.id;
    ASSERT_TRUE(waitUntil([this] { return app_->homeShell() != nullptr; }));
    auto* dashboard = app_->findChild<DashboardScreen*>();
    ASSERT_NE(dashboard, nullptr);
    const auto dismissButton = [&]() -> QWidget* {
        for (QWidget* row : dashboard->findChildren<QWidget*>(QStringLiteral("dashboard-attention-row"))) {
            if (row->property("itemId").toString().toStdString() == itemId) {
                return row->findChild<AppIconButton*>(QStringLiteral("dashboard-attention-dismiss"));
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return dismissButton() != nullptr; }));
    settleE2e();
    screenshot("dismiss-01-unknown");

    QWidget* dismiss = dismissButton();
    QTest::mouseClick(dismiss, Qt::LeftButton, {}, dismiss->rect().center());
    EXPECT_TRUE(waitUntil([&] { return dismissButton() == nullptr && !isScreenBusy(dashboard); }));
    EXPECT_EQ(scope_->databaseProvider().loadDismissedAuditOutcomes(), std::set<std::string>{written.id});
    EXPECT_EQ(scope_->databaseProvider().loadAuditLogs(1).front(), written);
    settleE2e();
    screenshot("dismiss-02-dismissed");

    ASSERT_NE(openEditor(*maps), nullptr);
    EXPECT_TRUE(waitUntil([&] {
        const AuditLogEntry entry = scope_->databaseProvider().loadAuditLogs(1).front();
        return std::ranges::all_of(entry.changes, [](const AuditLogChange& line) {
            return line.outcome.state == WriteLineState::written && line.settledAt.has_value();
        });
    }));
    app_->navigator().pop();
    settleE2e();
    EXPECT_EQ(dismissButton(), nullptr);
    screenshot("dismiss-03-settled");
}

TEST_F(StoreSimulatorEndToEndTest, ConnectionsScreenAddsImportsAndRemovesAccountsAgainstTheSimulator)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    // The root view puts its first screen in place once the onboarding flag is read.
    for (int turn = 0; turn < 20 && app_->firstScreen() == FerrolinApp::FirstScreen::loading; ++turn) {
        test::runOneTurn();
    }
    ASSERT_EQ(app_->firstScreen(), FerrolinApp::FirstScreen::home);
    const ScreenContext& context = pageContext();
    QCoro::Task<QVariant> opened = pushRoute(context, kConnectionsRoute);
    const QPointer<ConnectionsScreen> screen = app_->findChild<ConnectionsScreen*>();
    ASSERT_NE(screen, nullptr);

    // The App Store account: typed ids, the .p8 through the picker, tested against the simulator.
    ASSERT_NO_FATAL_FAILURE(submitAppleForm(*screen));
    auto* apple = dynamic_cast<AppleConnectionForm*>(screen->form());
    EXPECT_TRUE(apple->controller().listedAccounts().front().isPrimary);
    screenshot("connections-01-apple-saved");

    // The Google Play account from its key file, then its package names found and saved.
    ASSERT_NE(screen, nullptr);
    std::string serviceAccount;
    const AppConnection first = submitGoogleForm(*screen, serviceAccount);
    ASSERT_FALSE(first.id.empty());
    auto* google = dynamic_cast<GoogleConnectionForm*>(screen->form());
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

    // A new price from an earlier day takes the place of the scheduled one rather than ending on
    // its day; reverting the territory then leaves the current price alone.
    AppleStorePriceUpdateResultAdapter seasonWriter(scope_->appleClientProvider(), clock_);
    const DateTime seasonStart = usPacificDayStart(seasonChange->effectiveDate.addDays(-20));
    const StorePriceUpdateResult seasonWritten
        = waitFor(seasonWriter.updatePricesWithResult(*season, {}, "e2e-apple-season-write", false,
                                                      {changedRow("US", "USA", "USD", 14.99, 19.99)}, seasonStart),
                  std::chrono::seconds(60));
    EXPECT_TRUE(seasonWritten.allWritten()) << describe(seasonWritten.rowResults.front());
    std::vector<AppleUpcomingPriceChange> seasonScheduled
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(*season), std::chrono::seconds(30));
    std::vector<double> usaScheduled;
    for (const AppleUpcomingPriceChange& change : seasonScheduled) {
        if (change.territoryCode == "USA") {
            usaScheduled.push_back(change.newPrice);
        }
    }
    EXPECT_EQ(usaScheduled, std::vector<double>{19.99});
    const AppleRevertUpcomingPriceChangesResult seasonReverted
        = waitFor(scope_->appleClientProvider().revertUpcomingPriceChanges(*season, {"USA"}), std::chrono::seconds(60));
    EXPECT_EQ(seasonReverted.deletedCount, 1);
    seasonScheduled
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(*season), std::chrono::seconds(30));
    EXPECT_EQ(std::ranges::find(seasonScheduled, std::string("USA"), &AppleUpcomingPriceChange::territoryCode),
              seasonScheduled.end());
    const std::vector<StorePrice> seasonNow
        = waitFor(scope_->appleClientProvider().fetchCurrentPrices(*season), std::chrono::seconds(30));
    const auto seasonUsaNow = std::ranges::find(seasonNow, std::string("USA"), &StorePrice::territoryCode);
    ASSERT_NE(seasonUsaNow, seasonNow.end());
    EXPECT_EQ(seasonUsaNow->amount, 14.99);

    // App Store Connect takes a subscription price from a later day only: the write replaces the
    // seeded scheduled price and shows among the scheduled changes, the current price unchanged.
    // The simulator's price point ids are its own, so the write must name a point it read, and
    // the writer reads the written price back before it reports the territory as written.
    AppleStorePriceUpdateResultAdapter writer(scope_->appleClientProvider(), clock_);
    const StorePriceUpdateResult written
        = waitFor(writer.updatePricesWithResult(*monthly, {}, "e2e-apple-write", false,
                                                {changedRow("US", "USA", "USD", 4.99, 6.99)}, clock_.now()),
                  std::chrono::seconds(30));
    EXPECT_TRUE(written.allWritten()) << describe(written.rowResults.front());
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

TEST_F(StoreSimulatorEndToEndTest, EditorPageShowsCorrectsAndOverridesTheSeededPrices)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, true));
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        const RefreshStatus status
            = waitFor(scope_->pricingEntitiesProvider().refresh(platform), std::chrono::seconds(60));
        ASSERT_TRUE(status.success);
    }
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::ranges::find(entities, std::optional<std::string>("com.example.trailnote.pro.monthly"),
                                           &PricingEntity::storeProductId);
    ASSERT_NE(monthly, entities.end());
    EXPECT_EQ(monthly->name, "Pro Monthly");

    PricingEditorScreen* editor = openEditor(*monthly);
    ASSERT_NE(editor, nullptr);
    // The US first, at the seeded price.
    const StandardTerritoryRow& us = editor->controller().view().territoryList.rows.front();
    EXPECT_EQ(us.iso3, "USA");
    EXPECT_EQ(us.storePrice.amount, 4.99);
    screenshot("pricing-editor-01-opened");

    ASSERT_TRUE(correctPrices(*editor));
    EXPECT_EQ(editor->controller().workingState().stepIndex, 1);
    editor->searchField()->setText(QStringLiteral("fran"));
    ASSERT_EQ(editor->controller().view().territoryList.rows.size(), 1U);
    screenshot("pricing-editor-02-corrected");

    editor->activateRow(QStringLiteral("FRA"), TerritoryRowPart::explanation);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app_->findChild<AppDetailSheet*>() != nullptr; },
                                test::scaledMs(std::chrono::seconds(5))));
    app_->findChild<AppDetailSheet*>()->settle();
    screenshot("pricing-editor-03-explanation");
    app_->findChild<AppDetailSheet*>()->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([this] { return app_->findChild<AppDetailSheet*>() == nullptr; },
                                test::scaledMs(std::chrono::seconds(5))));

    ASSERT_TRUE(overrideFrance(*editor, *monthly));
    EXPECT_TRUE(editorRow(*editor, "FRA")->appleCell->changed);
    screenshot("pricing-editor-04-france-picked");

    // A region of the seeded Google subscription gets a typed price.
    app_->navigator().pop();
    const auto google = std::ranges::find(entities, std::optional<std::string>("monthly"), &PricingEntity::basePlanId);
    ASSERT_NE(google, entities.end());
    PricingEditorScreen* googleEditor = openEditor(*google);
    ASSERT_NE(googleEditor, nullptr);
    ASSERT_NE(editorRow(*googleEditor, "FRA"), nullptr);
    googleEditor->searchField()->setText(QStringLiteral("France"));
    googleEditor->activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app_->findChild<GooglePriceDialog*>() != nullptr; },
                                test::scaledMs(std::chrono::seconds(5))));
    GooglePriceDialog* dialog = app_->findChild<GooglePriceDialog*>();
    dialog->field()->setText(QStringLiteral("3.49"));
    screenshot("pricing-editor-05-google-dialog");
    dialog->apply();
    ASSERT_TRUE(QTest::qWaitFor(
        [googleEditor] { return googleEditor->controller().workingState().manualOverrides.contains("FRA"); },
        test::scaledMs(std::chrono::seconds(5))));
    EXPECT_EQ(googleEditor->controller().workingState().manualOverrides.at("FRA"), "3.49");
    EXPECT_EQ(googleEditor->controller().view().territoryList.googleCells.at("FRA").newPrice, 3.49);
    screenshot("pricing-editor-06-google-typed");
}

TEST_F(StoreSimulatorEndToEndTest, EditorRulesStrategyEndingMinimumStartDayPreserveAndBasePointFollow)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, true));
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::apple), std::chrono::seconds(60));
    ASSERT_TRUE(status.success);
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::ranges::find(entities, std::optional<std::string>("com.example.trailnote.pro.monthly"),
                                           &PricingEntity::storeProductId);
    ASSERT_NE(monthly, entities.end());
    PricingEditorScreen* editor = openEditor(*monthly);
    ASSERT_NE(editor, nullptr);
    PricingRulesCard* card = editor->rulesCard();
    ASSERT_NE(card, nullptr);

    ASSERT_TRUE(correctPrices(*editor));
    const double franceBefore = editorRow(*editor, "FRA")->appleCell->newPrice;

    // Big Mac from the picker, ".99" and a minimum of the base ladder.
    AppOverlayAnswers::answerNextSheet(QVariant(QStringLiteral("bigmac")));
    card->openStrategyPicker();
    ASSERT_TRUE(QTest::qWaitFor([this] { return scope_->selectedStrategyKeyProvider().get() == "bigmac"; },
                                test::scaledMs(std::chrono::seconds(5))));
    AppOverlayAnswers::reset();
    emit card->endingSelect()->select()->activated(2);
    QComboBox* minimum = card->minimumSelect();
    ASSERT_GT(minimum->count(), 1);
    // The lowest price of the ladder, so that every other base point stays above it.
    const int minimumIndex = 1;
    emit minimum->activated(minimumIndex);
    const PricingOptions options = scope_->pricingOptionsProvider().get();
    EXPECT_EQ(options.preferredEnding, 0.99);
    EXPECT_EQ(options.minBasePrice, minimum->itemData(minimumIndex).toDouble());
    EXPECT_FALSE(options.useNearestRank);
    ASSERT_TRUE(QTest::qWaitFor(
        [editor, franceBefore] {
            const StandardTerritoryRow* france = editorRow(*editor, "FRA");
            return france != nullptr && france->appleCell && france->appleCell->newPrice != franceBefore;
        },
        test::scaledMs(std::chrono::seconds(30))));
    EXPECT_EQ(card->strategyField()->labelText(), localization_->tr(LocalizationKeys::bigmacIndex));
    // Japan's ladder is in whole yen, as the store's: ".99" takes its nearest point, not the
    // highest point below ¥200 that a fraction would end in.
    const TerritoryPricing* japan = computationRowFor(editor->controller().computation(), "JPN");
    ASSERT_TRUE(japan != nullptr && japan->newPricePoint && japan->targetRawPrice);
    const double yen = japan->newPricePoint->customerPrice;
    EXPECT_EQ(yen, std::round(yen));
    EXPECT_NEAR(yen / *japan->targetRawPrice, 1.0, 0.2) << yen << " for " << *japan->targetRawPrice;
    screenshot("pricing-rules-01-bigmac-99-minimum");

    // The first day the picker offers is kept as that day.
    card->openStartDatePicker();
    ASSERT_TRUE(QTest::qWaitFor([card] { return shownStartDateCalendar(card) != nullptr; },
                                test::scaledMs(std::chrono::seconds(5))));
    QCalendarWidget* calendar = shownStartDateCalendar(card);
    const QDate first = calendar->minimumDate();
    screenshot("pricing-rules-02-calendar");
    emit calendar->clicked(first);
    ASSERT_TRUE(QTest::qWaitFor([card] { return shownStartDateCalendar(card) == nullptr; },
                                test::scaledMs(std::chrono::seconds(5))));
    const DateTime start = editor->controller().workingState().startDate.toLocal();
    EXPECT_EQ(QDate(start.year(), start.month(), start.day()), first);

    card->preserveSwitch()->click();
    EXPECT_FALSE(editor->controller().workingState().preserveCurrentPrices);
    screenshot("pricing-rules-03-start-day-preserve-off");

    // Another base point: the US row follows it.
    const std::vector<ApplePricePoint> ladder = editor->controller().view().baseLadder;
    const std::optional<std::string> effective = editor->controller().view().effectiveBasePricePointId;
    // One that already has the chosen ".99" ending, so the US row shows it unchanged.
    const auto other = std::ranges::find_if(ladder, [&effective, &options](const ApplePricePoint& point) {
        const double cents = std::round(point.customerPrice * 100);
        return point.id != effective && point.customerPrice > options.minBasePrice && std::fmod(cents, 100.0) == 99.0;
    });
    ASSERT_NE(other, ladder.end());
    editor->basePriceSection()->select()->choose(QVariant(QString::fromStdString(other->id)));
    EXPECT_TRUE(editor->controller().workingState().basePricePointPicked);
    ASSERT_TRUE(QTest::qWaitFor(
        [editor, &other] {
            const StandardTerritoryRow* us = editorRow(*editor, "USA");
            return us != nullptr && us->appleCell && us->appleCell->newPrice == other->customerPrice;
        },
        test::scaledMs(std::chrono::seconds(30))));
    screenshot("pricing-rules-04-base-point");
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

// The strategy list, opened from the workspace once the shell shows after start-up; null when
// either never shows.
StrategyListScreen* openStrategyList(QWidget& window)
{
    QAbstractButton* entry = nullptr;
    for (int turn = 0; turn < 200 && entry == nullptr; ++turn) {
        test::runOneTurn();
        entry = window.findChild<QAbstractButton*>(QStringLiteral("workspace-price-strategies"));
    }
    if (entry == nullptr) {
        return nullptr;
    }
    entry->click();
    return shownPage<StrategyListScreen>(window);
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
    StrategyListScreen* list = openStrategyList(*app_);
    ASSERT_NE(list, nullptr);
    // Opened from the sidebar, the list shows beside it, inside the shell.
    EXPECT_EQ(app_->navigator().currentPage(), app_->homeShell());
    const QList<QWidget*> sidebars = app_->findChildren<QWidget*>(QStringLiteral("workspace-sidebar"));
    EXPECT_TRUE(std::any_of(sidebars.begin(), sidebars.end(), [](const QWidget* bar) { return bar->isVisible(); }));
    screenshot("strategies-01-list");

    app_->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* nordics = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(nordics, nullptr);
    typeName(*nordics, QStringLiteral("Nordics"));
    typeFactor(*nordics, "SWE", "0.9");
    typeFactor(*nordics, "NOR", "0.85");
    // A territory searched for that the ladder does not hold is worded, and the search clears
    // from there.
    nordics->searchField()->setText(QStringLiteral("Atlantis"));
    ASSERT_NE(nordics->noMatchState(), nullptr);
    screenshot("strategies-02-no-match");
    auto* clear = nordics->noMatchState()->findChild<QPushButton*>(QStringLiteral("territory-clear-search"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    ASSERT_TRUE(waitUntil([nordics] { return nordics->noMatchState() == nullptr; }));
    EXPECT_TRUE(nordics->searchField()->text().isEmpty());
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
    // The page holds a name and factors never saved: leaving asks first, and the user lets them go.
    AppOverlayAnswers::answerNextConfirm(true);
    exporter->findChild<AppPageHeader*>()->backButton()->click();
    ASSERT_NE(shownPage<StrategyListScreen>(*app_), nullptr);
    AppOverlayAnswers::reset();

    filePicker_->queueFile("strategy_template.csv", saveFileDialog_->requests[0].bytes);
    list->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* imported = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(imported, nullptr);
    imported->findChild<QPushButton*>(QStringLiteral("import-template"))->click();
    // The file is read on a worker thread: its factors arrive a little later.
    ASSERT_TRUE(QTest::qWaitFor([imported] { return !imported->controller().factors().empty(); },
                                test::scaledMs(std::chrono::seconds(10))));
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

    // Nordics in the bulk workspace's rules: its tile and the rules name the territories of the
    // ladder it covers.
    std::string nordicsId;
    for (const CustomStrategy& strategy : stored) {
        if (strategy.name == "Nordics") {
            nordicsId = strategy.id;
        }
    }
    list->findChild<AppPageHeader*>()->backButton()->click();
    HomeShell* shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = app_->findChild<HomeShell*>()) != nullptr && shell->isVisible(); }));
    shell->select(indexOf(HomeTab::workflows));
    auto* bulk = shell->tabPage(HomeTab::workflows)->findChild<BulkPricingScreen*>();
    ASSERT_NE(bulk, nullptr);
    const QString covered
        = localization_->trText(UserText{"feature_ux.pricing_editor.coverage_count", {{"count", "2"}}});
    // The picker's tiles word it as the editor's do.
    const QString tileCovered
        = localization_->trText(UserText{"feature_ux.pricing_editor.coverage_supported", {{"count", "2"}}});
    const auto shows = [](const QWidget* holder, const QString& text) {
        const QList<QLabel*> labels = holder->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&text](const QLabel* label) { return label->text() == text && label->isVisible(); });
    };
    const auto showsCoverage = [&](const QWidget* holder) { return shows(holder, covered); };
    bulk->rulesPanel()->openStrategyPicker();
    AppDetailSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownStrategyPickerSheet(app_.get())) != nullptr; }));
    QWidget* nordicsTile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        nordicsTile
            = sheet->findChild<QWidget*>(QStringLiteral("strategyOption:custom:") + QString::fromStdString(nordicsId));
        return nordicsTile != nullptr && shows(nordicsTile, tileCovered);
    }));
    sheet->settle();
    screenshot("strategies-08-bulk-picker");
    QTest::keyClick(nordicsTile, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return bulk->controller().strategyKey() == "custom:" + nordicsId; }));
    EXPECT_TRUE(waitUntil([&] { return showsCoverage(bulk->rulesPanel()); }));
    screenshot("strategies-09-bulk-nordics");
}

TEST_F(StoreSimulatorEndToEndTest, HelpSearchOpensATopicAndCopiesIt)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    // The root view puts its first screen in place before anything is pushed above it.
    for (int turn = 0; turn < 4; ++turn) {
        test::runOneTurn();
    }
    ASSERT_EQ(app_->firstScreen(), FerrolinApp::FirstScreen::home);
    const ScreenContext& context = pageContext();
    QCoro::Task<QVariant> opened = pushRoute(context, kHelpRoute);
    const QPointer<HelpScreen> help = qobject_cast<HelpScreen*>(app_->navigator().currentPage());
    ASSERT_FALSE(help.isNull());
    screenshot("help-01-opened");
    ASSERT_FALSE(help.isNull());

    // A search without a hit says so and clears from where it says it.
    help->searchField()->setText(QStringLiteral("refund policy"));
    ASSERT_NE(help->emptyState(), nullptr);
    screenshot("help-01-no-match");
    auto* clear = help->emptyState()->findChild<QPushButton*>(QStringLiteral("help-clear-search"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    ASSERT_TRUE(waitUntil([&help] { return help->searchField()->text().isEmpty() && help->emptyState() == nullptr; }));
    EXPECT_EQ(help->shownGroups().size(), 4U);

    help->searchField()->setText(QStringLiteral("api"));
    ASSERT_EQ(help->shownGroups().size(), 1U);
    ASSERT_EQ(help->shownGroups().front().topics.size(), 1U);
    screenshot("help-02-searched");

    const HelpTopic topic = help->shownGroups().front().topics.front();
    help->openTopic(topic);
    ASSERT_NE(help->topicDialog(), nullptr);
    screenshot("help-03-topic");

    help->topicDialog()->copyButton()->click();
    screenshot("help-04-copied");
    EXPECT_EQ(clipboard_->text, topic.title + "\n\n" + topic.content);
    EXPECT_TRUE(clipboard_->text->starts_with(localization_->tr(LocalizationKeys::helpApiErrorsTitle).toStdString()));

    app_->navigator().pop();
    EXPECT_FALSE(waitFor(std::move(opened)).isValid());
}

// After a write to Google Play, the Changes tab lists it: filtered to the store, searched by the
// product's name, opened, exported as CSV; a failed write is followed from the dashboard.
TEST_F(StoreSimulatorEndToEndTest, ChangeHistoryListsFiltersOpensAndExportsTheRecordedWrites)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60));
    ASSERT_TRUE(status.success);
    const std::vector<PricingEntity> entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::find_if(entities.begin(), entities.end(),
                                      [](const PricingEntity& entity) { return entity.basePlanId == "monthly"; });
    ASSERT_NE(monthly, entities.end());
    // A product whose name the search for the monthly plan's name does not find.
    const auto other = std::find_if(entities.begin(), entities.end(), [&](const PricingEntity& entity) {
        return !QString::fromStdString(entity.name)
                    .contains(QString::fromStdString(monthly->name), Qt::CaseInsensitive);
    });
    ASSERT_NE(other, entities.end());
    std::string appId;
    for (const AppMetadata& metadata : scope_->appMetadataProvider().get().values()) {
        if (metadata.platform == StorePlatform::google) {
            appId = metadata.appId;
        }
    }
    ASSERT_FALSE(appId.empty());

    GoogleStorePriceUpdateResultAdapter writer(scope_->googleClientProvider(), clock_);
    const StorePriceUpdateResult written
        = waitFor(writer.updatePricesWithResult(
                      *monthly, "e2e-history-write",
                      {changedRow("US", "USA", "USD", 4.99, 5.49), changedRow("JP", "JPN", "JPY", 800, 900)}),
                  std::chrono::seconds(30));
    ASSERT_TRUE(written.allWritten());
    // Recorded as the editor records its writes, and one write the store refused.
    const auto row = [](const PricingEntity& entity, const std::string& code, const std::string& currency,
                        double oldPrice, double newPrice, WriteLineState outcome) {
        AuditLogChange change;
        change.countryCode = code;
        change.currencyCode = currency;
        change.entityId = entity.id;
        change.oldPrice = oldPrice;
        change.newPrice = newPrice;
        change.outcome = WriteLineOutcome{.state = outcome};
        return change;
    };
    const auto record = [&](const std::string& id, const std::string& summary, std::vector<AuditLogChange> changes,
                            bool success, int secondsLater) {
        AuditLogEntry entry;
        entry.id = id;
        entry.platform = StorePlatform::google;
        entry.appId = appId;
        entry.timestamp = clock_.now().toUtc().addSeconds(secondsLater);
        entry.summary = summary;
        entry.connectionId = monthly->connectionId;
        entry.changes = std::move(changes);
        entry.success = success;
        waitFor(scope_->auditLogProvider().addEntry(std::move(entry)));
    };
    record("e2e-history-write", "Updated " + monthly->name,
           {row(*monthly, "USA", "USD", 4.99, 5.49, WriteLineState::written),
            row(*monthly, "JPN", "JPY", 800, 900, WriteLineState::written)},
           true, 0);
    record("e2e-history-refused", "Refused update", {row(*other, "DEU", "EUR", 4.49, 4.99, WriteLineState::refused)},
           false, 1);

    scope_->homeNavigationProvider().handle(OpenChanges{});
    auto* screen = app_->findChild<AuditLogScreen*>();
    ASSERT_NE(screen, nullptr);
    screenshot("change-history-01-opened");
    const auto shownIds = [screen] {
        std::vector<std::string> ids;
        for (const AuditEntryViewModel& model : screen->controller().view().dataOrNull()->shown) {
            ids.push_back(model.entry.id);
        }
        return ids;
    };
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"e2e-history-refused", "e2e-history-write"}));

    QComboBox* platform = screen->platformDropdown()->comboBox();
    const int google = platform->findData(QStringLiteral("google"));
    ASSERT_GE(google, 0);
    platform->setCurrentIndex(google);
    emit platform->activated(google);
    screenshot("change-history-02-google");
    EXPECT_EQ(shownIds().size(), 2U);

    QTest::keyClicks(screen->searchField(), QString::fromStdString(monthly->name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 1; }, test::scaledMs(std::chrono::seconds(5))));
    EXPECT_EQ(shownIds(), std::vector<std::string>{"e2e-history-write"});
    screenshot("change-history-03-searched");

    AuditLogList* cards = screen->entryList();
    ASSERT_EQ(cards->entries().rowCount(), 1);
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(cards->entries().index(0, 0)).center());
    test::runOneTurn();
    auto* sheet = app_->findChild<AppDetailSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->settle();
    screenshot("change-history-04-details");
    sheet->dismiss();
    test::runOneTurn();

    screen->exportButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !saveFileDialog_->requests.empty(); }, test::scaledMs(std::chrono::seconds(5))));
    const std::string csv = saveFileDialog_->requests.back().bytes;
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    const QStringList lines = QString::fromStdString(csv.substr(3)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);  // the header and one line per change
    EXPECT_EQ(lines.front().split(',').size(), 20);
    // In the order of the entry's sheet: by the territory's name.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("JPN")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("USA")));
    screenshot("change-history-05-exported");

    // The dashboard raises the refused write; its action opens the Changes tab on that entry.
    Computed<DashboardSnapshot>& dashboard = scope_->dashboardSnapshotProvider();
    dashboard.invalidate();
    // The snapshot is rebuilt as its sources change: the item's entry is copied when it is seen.
    std::optional<std::string> failedAudit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const DashboardSnapshot* snapshot = dashboard.value().dataOrNull();
            if (snapshot == nullptr) {
                return false;
            }
            for (const DashboardActionItem& item : snapshot->actionItems) {
                if (item.primaryAction == "openAudit") {
                    failedAudit = item.auditId;
                }
            }
            return failedAudit.has_value();
        },
        test::scaledMs(std::chrono::seconds(5))));
    screen->searchField()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 2; }, test::scaledMs(std::chrono::seconds(5))));
    scope_->homeNavigationProvider().handle(OpenChanges{.auditId = failedAudit});
    screenshot("change-history-06-from-dashboard");
    EXPECT_EQ(shownIds(), std::vector<std::string>{"e2e-history-refused"});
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
    SettingsScreen* settings = settingsTab();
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

TEST_F(StoreSimulatorEndToEndTest, BulkWorkspaceNarrowsToTheAccountSearchesPricesAndSetsTheRules)
{
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::apple, screen));
    BulkPricingScreenController& controller = screen->controller();
    ASSERT_TRUE(waitUntil([&] { return !controller.apps().empty() && !controller.accounts().empty(); }));
    EXPECT_EQ(screen->view()->phase(), AsyncView::Phase::content);
    screenshot("bulk-workspace-01-opened");

    const std::string accountId = controller.accounts().front().id;
    QPushButton* accountScope = screen->exportPanel()->scopeButton(BulkExportScope::account);
    ASSERT_NE(accountScope, nullptr);
    accountScope->click();
    QComboBox* accounts = screen->exportPanel()->accountSelect();
    const int seeded = accounts->findData(QString::fromStdString(accountId));
    ASSERT_GE(seeded, 0);
    accounts->setCurrentIndex(seeded);
    emit accounts->activated(seeded);
    EXPECT_EQ(controller.exportScope(), BulkExportScope::account);
    EXPECT_EQ(controller.selections().connectionId, std::optional<std::string>(accountId));
    ASSERT_FALSE(controller.rows().empty());
    for (const BulkProductRow& row : controller.rows()) {
        EXPECT_EQ(row.entity.connectionId, accountId);
    }
    screenshot("bulk-workspace-02-account");
    // Each product's current US price is the store's, not "-": the catalogue holds no prices.
    ASSERT_TRUE(waitUntil([&] { return controller.storeUsPrices().size() == controller.rows().size(); },
                          std::chrono::seconds(60)));
    const ProductTableModel& table = screen->pricingPanel()->table()->model();
    ASSERT_GT(table.rowCount(), 0);
    for (int row = 0; row < table.rowCount(); ++row) {
        const PricingEntity& entity = table.row(row).entity;
        const std::vector<StorePrice> prices
            = waitFor(scope_->appleClientProvider().fetchCurrentPrices(entity), std::chrono::seconds(30));
        const auto us = std::ranges::find(prices, std::string("USA"), &StorePrice::territoryCode);
        ASSERT_NE(us, prices.end()) << entity.id;
        EXPECT_EQ(table.index(row, ProductTableModel::currentUs).data().toString(), formatCurrency("USD", us->amount))
            << entity.id;
    }

    const auto subscription = std::find_if(controller.rows().begin(), controller.rows().end(),
                                           [](const auto& row) { return row.entity.type == EntityType::subscription; });
    ASSERT_NE(subscription, controller.rows().end());
    const std::string key = subscription->key;
    const std::string name = subscription->entity.name;
    QTest::keyClicks(screen->pricingPanel()->search(), QString::fromStdString(name));
    // The search applies once the typing has paused.
    ASSERT_TRUE(waitUntil([&] { return controller.searchQuery() == name; }));
    const std::vector<BulkProductRow>& visible = controller.visibleRows();
    EXPECT_LT(visible.size(), controller.rows().size());
    EXPECT_TRUE(std::any_of(visible.begin(), visible.end(), [&](const auto& row) { return row.key == key; }));
    // The products, below the rules, in view.
    const auto showProducts
        = [screen] { screen->scrollArea()->verticalScrollBar()->setValue(screen->pricingPanel()->y()); };
    showProducts();
    screenshot("bulk-workspace-03-searched");

    QLineEdit* price = screen->pricingPanel()->table()->priceInput(key);
    ASSERT_NE(price, nullptr);
    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("9,99"));
    EXPECT_EQ(controller.priceText(key), "9,99");
    EXPECT_EQ(controller.pricedCount(), 1U);
    EXPECT_TRUE(controller.canPreview());
    showProducts();
    screenshot("bulk-workspace-04-priced");

    screen->rulesPanel()->openStrategyPicker();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownStrategyPickerSheet(app_.get())) != nullptr; }));
    auto* bigMac = sheet->findChild<QWidget*>(QStringLiteral("strategyOption:bigmac"));
    ASSERT_NE(bigMac, nullptr);
    QTest::keyClick(bigMac, Qt::Key_Space);
    // The choice reaches the rules once the sheet has closed.
    ASSERT_TRUE(waitUntil([&] { return controller.strategyKey() == "bigmac"; }));
    EXPECT_EQ(shownStrategyPickerSheet(app_.get()), nullptr);
    screenshot("bulk-workspace-05-bigmac");

    QComboBox* ending = screen->rulesPanel()->endingDropdown()->select();
    const int ninetyNine = ending->findText(QStringLiteral(".99"));
    ASSERT_GE(ninetyNine, 0);
    ending->setCurrentIndex(ninetyNine);
    emit ending->activated(ninetyNine);
    EXPECT_EQ(controller.preferredEnding(), std::optional<double>(0.99));
    const BulkDrafts drafts = controller.drafts();
    ASSERT_EQ(drafts.drafts.size(), 1U);
    EXPECT_EQ(drafts.drafts.front().newUsBasePrice, std::optional<double>(9.99));
    EXPECT_EQ(drafts.drafts.front().strategy, "bigmac");
    EXPECT_TRUE(drafts.warnings.empty());
    screenshot("bulk-workspace-06-ending");
}

// The wheel over the workspace's price ending and minimum price, narrow and right to left as the
// fault was seen, scrolls the page and leaves the rules as they were: the next apply writes no
// ending nobody chose.
TEST_F(StoreSimulatorEndToEndTest, BulkWorkspaceScrollsUnderTheWheelAndKeepsItsRules)
{
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::apple, screen));
    BulkPricingScreenController& controller = screen->controller();
    ASSERT_TRUE(waitUntil([&] { return !controller.apps().empty() && !controller.accounts().empty(); }));
    ASSERT_TRUE(localization_->setLocale(QStringLiteral("ar-SA")));
    app_->resize(500, 720);
    settleE2e();
    QComboBox* ending = screen->rulesPanel()->endingDropdown()->select();
    QLineEdit* minimum = screen->rulesPanel()->minimumInput();
    QScrollArea* page = screen->scrollArea();
    const QScrollBar* scroll = page->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    const auto rules = [&] {
        return std::tuple(controller.strategyKey(), controller.preferredEnding(), controller.minimumText(),
                          ending->currentIndex(), minimum->text());
    };
    const auto chosen = rules();
    EXPECT_EQ(controller.preferredEnding(), std::nullopt);
    screenshot("bulk-workspace-wheel-01-opened");

    // The shots after each step's first turn: the page moved down past the ending, then up past
    // the minimum.
    struct Step {
        QWidget* control;
        std::array<test::WheelTurn, 2> turns;
        QString step;
    };
    const Step steps[] = {{ending,
                           {test::WheelTurn::back, test::WheelTurn::forward},
                           QStringLiteral("bulk-workspace-wheel-02-over-ending")},
                          {minimum,
                           {test::WheelTurn::forward, test::WheelTurn::back},
                           QStringLiteral("bulk-workspace-wheel-03-over-minimum")}};
    for (const auto& [control, turns, step] : steps) {
        SCOPED_TRACE(step.toStdString());
        for (const test::WheelTurn turn : turns) {
            SCOPED_TRACE(test::turnName(turn));
            page->ensureWidgetVisible(control, 0, page->viewport()->height() / 3);
            settleE2e();
            // The narrow page has room both ways around its rules.
            const int before = scroll->value();
            ASSERT_TRUE(before > scroll->minimum() && before < scroll->maximum());
            QWidget* under = test::turnWheelOver(*control, turn);
            ASSERT_TRUE(under == control || control->isAncestorOf(under));
            settleE2e();
            EXPECT_EQ(rules(), chosen);
            EXPECT_FALSE(control->hasFocus());
            EXPECT_EQ(scroll->value() > before, turn == test::WheelTurn::back);
            EXPECT_EQ(scroll->value() < before, turn == test::WheelTurn::forward);
            if (turn == turns.front()) {
                screenshot(step);
            }
        }
    }
    ASSERT_TRUE(localization_->setLocale(Localization::fallbackLocale()));
}

TEST_F(StoreSimulatorEndToEndTest, AppsTabRefreshesOpensAnAppSearchesAndCopiesAProductId)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    AppListScreen* screen = refreshedGoogleAppsTab();
    ASSERT_NE(screen, nullptr);
    auto* toast = app_->findChild<AppToast*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(),
              localization_->tr(LocalizationKeys::refreshedApps,
                                {{"platform", localization_->tr(LocalizationKeys::playStore)}}));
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

    // The product opens in the pricing editor; back leads to the app as it was left.
    const auto openTile = [](QWidget* productTile) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(productTile->findChild<AppSurface*>(), &enter);
    };
    openTile(detail->findChild<QWidget*>(QStringLiteral("product-tile")));
    QPointer<PricingEditorScreen> editor;
    ASSERT_TRUE(waitUntil(
        [&] {
            editor = app_->findChild<PricingEditorScreen*>();
            return editor != nullptr && editor->shown() == PricingEditorScreen::Shown::editor
                && !editor->controller().view().territoryList.rows.empty();
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(editor->controller().view().entity.has_value());
    // The copied id is the store's id of the product that opened.
    EXPECT_EQ(editor->controller().view().entity->storeProductId, *clipboard_->text);
    screenshot("apps-06-editor");
    editor->findChild<AppPageHeader*>()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return (editor == nullptr || !editor->isVisible()) && detail->isVisible(); }));
    EXPECT_EQ(detail->toolbar()->searchField()->text(), QStringLiteral("monthly"));
    screenshot("apps-07-back");

    // An App Store app's own price opens its status page, never the editor.
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    detail->findChild<AppPageHeader*>()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
    // The closed pages are gone before the next app opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    screen->findChild<QAbstractButton*>(QStringLiteral("apps-tab-apple"))->click();
    screen->refresh();
    ASSERT_TRUE(waitUntil(
        [screen] {
            return !screen->controller().isSyncing() && screen->findChild<QWidget*>(QStringLiteral("app-tile"));
        },
        std::chrono::seconds(60)));
    // The other store's tiles leave after the click that replaced them: only the App Store's stay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([screen] { return screen->findChild<QWidget*>(QStringLiteral("app-tile")) != nullptr; }));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(screen->findChild<QWidget*>(QStringLiteral("app-tile"))->findChild<AppSurface*>(), &enter);
    AppDetailScreen* appleDetail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (appleDetail = app_->findChild<AppDetailScreen*>()) != nullptr; }));
    auto* prices = appleDetail->findChild<QComboBox*>(QStringLiteral("app-detail-group"));
    const int appPrices = prices->findData(static_cast<int>(ProductGroupType::appPrices));
    ASSERT_GE(appPrices, 0);
    prices->setCurrentIndex(appPrices);
    emit prices->activated(appPrices);
    ASSERT_TRUE(waitUntil([&] { return productCount(appleDetail->controller().visibleGroups()) == 1; }));
    screenshot("apps-08-app-prices");
    openTile(appleDetail->findChild<QWidget*>(QStringLiteral("product-tile")));
    AppPriceDetailScreen* price = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (price = app_->findChild<AppPriceDetailScreen*>()) != nullptr; }));
    EXPECT_TRUE(waitUntil([price] { return price->isVisible(); }));
    // The simulator's apps are free.
    EXPECT_EQ(price->property("priceStatus").toString(), QStringLiteral("free"));
    EXPECT_EQ(app_->findChild<PricingEditorScreen*>(), nullptr);
    screenshot("apps-09-app-price");
}

// Escape over the review closes the review and nothing else: the editor stays, and so do the
// app's page and the apps list under it. The keys go where the user's keyboard is.
TEST_F(StoreSimulatorEndToEndTest, EscapeOverTheReviewClosesTheReviewOnly)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    app_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app_.get()));
    AppListScreen* screen = refreshedGoogleAppsTab();
    ASSERT_NE(screen, nullptr);
    const auto openTile = [](QWidget* tile) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tile->findChild<AppSurface*>(), &enter);
    };
    QWidget* appTile = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (appTile = screen->findChild<QWidget*>(QStringLiteral("app-tile"))) != nullptr; }));
    openTile(appTile);
    AppDetailScreen* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (detail = app_->findChild<AppDetailScreen*>()) != nullptr; }));
    detail->toolbar()->searchField()->setText(QStringLiteral("monthly"));
    QWidget* productTile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        productTile = detail->findChild<QWidget*>(QStringLiteral("product-tile"));
        return productTile != nullptr && productCount(detail->controller().visibleGroups()) == 1;
    }));
    openTile(productTile);
    QPointer<PricingEditorScreen> editor;
    ASSERT_TRUE(waitUntil(
        [&] {
            editor = qobject_cast<PricingEditorScreen*>(app_->navigator().currentPage());
            return editor != nullptr && editor->shown() == PricingEditorScreen::Shown::editor
                && !editor->controller().view().territoryList.rows.empty();
        },
        std::chrono::seconds(60)));
    const int depth = app_->navigator().depth();
    ASSERT_GE(depth, 3);
    AppOverlayAnswers::answerNextSheet(QVariant(QStringLiteral("ppp")));
    editor->rulesCard()->openStrategyPicker();
    ASSERT_TRUE(waitUntil([this] { return scope_->selectedStrategyKeyProvider().get() == "ppp"; }));
    AppOverlayAnswers::reset();
    ASSERT_TRUE(correctPrices(*editor));

    // Pressed with the pointer, as the user does: the button had the keyboard when the review came.
    QTest::mouseClick(editor->reviewButton(), Qt::LeftButton);
    PricingReviewSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = app_->findChild<PricingReviewSheet*>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->controller().model().set().rows.empty(); }));
    screenshot("escape-01-review");
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] {
        const PricingReviewSheet* shown = app_->findChild<PricingReviewSheet*>();
        return shown == nullptr || !shown->isVisible();
    }));
    EXPECT_EQ(app_->navigator().depth(), depth);
    EXPECT_EQ(app_->navigator().currentPage(), editor.data());
    screenshot("escape-02-review-closed");
    // With nothing over it, Escape goes back a page again.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return app_->navigator().depth() == depth - 1; }));
    EXPECT_EQ(app_->navigator().currentPage(), detail);
}

// A catalogue sync started from the keyboard leaves the keyboard where the user was, in either
// store and either language: on the refresh button, never on the theme switch, which the next
// Space would flip.
TEST_F(StoreSimulatorEndToEndTest, AfterACatalogueSyncTheKeyboardStaysWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    app_->resize(1300, 900);
    app_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app_.get()));
    ASSERT_TRUE(waitUntil([this] { return app_->homeShell() != nullptr; }));
    scope_->homeTabProvider().set(HomeTab::apps);
    settleE2e();
    auto* screen = app_->findChild<AppListScreen*>();
    ASSERT_NE(screen, nullptr);
    const auto describeFocus = [] {
        const QWidget* focus = QApplication::focusWidget();
        return focus == nullptr
            ? std::string("nothing")
            : std::string(focus->metaObject()->className()) + " " + focus->objectName().toStdString();
    };
    struct Case {
        const char* locale;
        const char* storeTab;
    };
    for (const Case c : {Case{"en-US", "apps-tab-google"}, Case{"en-US", "apps-tab-apple"},
                         Case{"ja-JP", "apps-tab-google"}, Case{"ja-JP", "apps-tab-apple"}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.storeTab);
        localization_->setLocale(QString::fromUtf8(c.locale));
        settleE2e();
        screen->findChild<QAbstractButton*>(QString::fromUtf8(c.storeTab))->click();
        ASSERT_TRUE(waitUntil([screen] { return !screen->controller().isSyncing(); }, std::chrono::seconds(60)));
        settleE2e();
        QWidget* refresh = screen->findChild<QWidget*>(QStringLiteral("apps-refresh"));
        ASSERT_NE(refresh, nullptr);
        refresh->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), refresh);
        bool synced = false;
        const QMetaObject::Connection seen = QObject::connect(&screen->controller(), &Observable::changed, screen, [&] {
            synced = synced || screen->controller().isSyncing();
        });
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
        const bool ended
            = waitUntil([&] { return synced && !screen->controller().isSyncing(); }, std::chrono::seconds(60));
        QObject::disconnect(seen);
        ASSERT_TRUE(ended);
        settleE2e();
        const QWidget* themeSwitch = nullptr;
        for (const QWidget* toggle : app_->findChildren<QWidget*>(QStringLiteral("workspace-theme-toggle"))) {
            themeSwitch = toggle->isVisible() ? toggle : themeSwitch;
        }
        ASSERT_NE(themeSwitch, nullptr);
        EXPECT_NE(QApplication::focusWidget(), themeSwitch);
        EXPECT_EQ(QApplication::focusWidget(), refresh) << describeFocus();
    }
    localization_->setLocale(QStringLiteral("en-US"));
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
    screenshot("apps-10-sync-errors");
}

// The requests recorded by the simulator from `from` on, in the order they came.
std::vector<Json> recordedRequests(const QString& path, qint64 from)
{
    std::vector<Json> requests;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) {
        return requests;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty()) {
            requests.push_back(parseJson(line.toStdString()));
        }
    }
    return requests;
}

// The stores' requests recorded by the simulator from `from` on, each as "apple" (sent to the
// App Store Connect address) or "google".
std::vector<std::string> recordedStores(const QString& path, qint64 from, const std::string& appleBase)
{
    std::vector<std::string> stores;
    for (const Json& request : recordedRequests(path, from)) {
        stores.emplace_back(request.at("url").get<std::string>().starts_with(appleBase) ? "apple" : "google");
    }
    return stores;
}

TEST_F(StoreSimulatorEndToEndTest, DashboardRefreshesEveryStoreFollowsAStaleSyncAndOpensTheCalculator)
{
    QStringList options;
    const QString record = simulatorRecord(options);
    ASSERT_NO_FATAL_FAILURE(buildApplication(options));
    const std::string appleBase = environment_.at("FERROLIN_APPSTORE_API_BASE");
    // The account list reads newest first: the App Store account, then Google Play.
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    ASSERT_TRUE(waitUntil([this] { return app_->homeShell() != nullptr; }));
    auto* dashboard = app_->findChild<DashboardScreen*>();
    ASSERT_NE(dashboard, nullptr);
    const auto snapshot = [this] { return scope_->dashboardSnapshotProvider().value().valueOrNull(); };
    ASSERT_TRUE(waitUntil([&] { return snapshot() != nullptr && snapshot()->totalConnections == 2; }));
    settleE2e();
    screenshot("dashboard-01-open");

    // Both stores are synced, the App Store to its end before Google Play begins.
    const qint64 beforeRefresh = QFileInfo(record).size();
    ASSERT_TRUE(dashboard->refreshButton()->isEnabled());
    dashboard->refreshButton()->click();
    EXPECT_TRUE(dashboard->controller().isRefreshing());
    ASSERT_TRUE(waitUntil([dashboard] { return !dashboard->controller().isRefreshing(); }, std::chrono::seconds(90)));
    ASSERT_TRUE(waitUntil([&] { return snapshot() != nullptr && snapshot()->healthyConnections == 2; }))
        << describe(*snapshot());
    const std::vector<std::string> refreshed = recordedStores(record, beforeRefresh, appleBase);
    const auto firstGoogle = std::find(refreshed.begin(), refreshed.end(), "google");
    ASSERT_NE(firstGoogle, refreshed.end());
    EXPECT_NE(firstGoogle, refreshed.begin());
    EXPECT_EQ(std::find(firstGoogle, refreshed.end(), "apple"), refreshed.end());
    EXPECT_EQ(snapshot()->staleConnections, 0);
    settleE2e();
    screenshot("dashboard-02-refreshed");

    // A day later both syncs are stale; the Google item syncs that account alone.
    dashboardNow_->offsetSeconds = 25 * 3600;
    scope_->dashboardSnapshotProvider().invalidate();
    const std::string googleId = "3f1c1f7e-0000-4000-8000-000000000001";
    std::optional<std::string> itemId;
    ASSERT_TRUE(waitUntil([&] {
        if (snapshot() == nullptr) {
            return false;
        }
        for (const DashboardActionItem& item : snapshot()->actionItems) {
            if (item.type == DashboardActionType::staleSync && item.connectionId == googleId) {
                EXPECT_EQ(item.primaryAction, "sync");
                itemId = item.id;
            }
        }
        return itemId.has_value();
    }));
    settleE2e();
    QWidget* row = nullptr;
    for (QWidget* candidate : dashboard->findChildren<QWidget*>(QStringLiteral("dashboard-attention-row"))) {
        if (candidate->property("itemId").toString().toStdString() == *itemId) {
            row = candidate;
        }
    }
    ASSERT_NE(row, nullptr);
    screenshot("dashboard-03-stale");
    const qint64 beforeSync = QFileInfo(record).size();
    activate(row);
    ASSERT_TRUE(
        waitUntil([&] { return !recordedStores(record, beforeSync, appleBase).empty() && !isScreenBusy(dashboard); },
                  std::chrono::seconds(60)));
    const std::vector<std::string> synced = recordedStores(record, beforeSync, appleBase);
    EXPECT_EQ(std::count(synced.begin(), synced.end(), "apple"), 0);
    settleE2e();
    screenshot("dashboard-04-synced");

    // The calculator card opens the price preview beside the shell's navigation, as the sidebar's
    // entry does; closing it comes back.
    activate(dashboard->findChild<QWidget*>(QStringLiteral("dashboard-price-preview-card")));
    HomeShell* shell = app_->homeShell();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(
        waitUntil([shell] { return qobject_cast<PricePreviewScreen*>(shell->pageStack()->currentPage()) != nullptr; }));
    EXPECT_EQ(app_->navigator().depth(), 1);
    screenshot("dashboard-05-calculator");
    shell->pageStack()->pop();
    settleE2e();
    EXPECT_EQ(shell->pageStack()->depth(), 1);
    EXPECT_TRUE(dashboard->isVisible());
    screenshot("dashboard-06-back");
}

TEST_F(StoreSimulatorEndToEndTest, OnboardingStepsThroughConnectsTheAppStoreAndLandsInTheShell)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, false, false));
    ASSERT_TRUE(waitUntil([this] { return app_->firstScreen() != FerrolinApp::FirstScreen::loading; }));
    ASSERT_EQ(app_->firstScreen(), FerrolinApp::FirstScreen::onboarding);
    auto* onboarding = qobject_cast<OnboardingScreen*>(app_->navigator().currentPage());
    ASSERT_NE(onboarding, nullptr);

    const char* steps[] = {"1-welcome", "2-bulk-pricing", "3-price-history"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        onboarding->finishTransitions();
        auto* header = onboarding->pager().page(page)->findChild<OnboardingStepHeader*>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->badgeText(), QStringLiteral("%1 / 4").arg(page + 1));
        EXPECT_EQ(header->skipButton(), nullptr);
        onboarding->introPage(page).demo().freezeAt(0.92);
        screenshot(QStringLiteral("onboarding-") + steps[page]);
        onboarding->introPage(page).nextButton()->click();
    }
    onboarding->finishTransitions();
    settleE2e();
    ConnectionPage& connection = onboarding->connectionPage();
    EXPECT_EQ(connection.header().badgeText(), QStringLiteral("4 / 4"));
    EXPECT_NE(connection.header().skipButton(), nullptr);
    EXPECT_FALSE(connection.appleCard().isConnected());
    screenshot("onboarding-4-connection");

    // The App Store card opens the connections screen on its tab; the real form saves the
    // simulator's key and closes the screen by itself.
    connection.appleCard().tap();
    settleE2e();
    auto* connections = qobject_cast<ConnectionsScreen*>(app_->navigator().currentPage());
    ASSERT_NE(connections, nullptr);
    EXPECT_EQ(connections->selectedTab(), 0);
    auto* apple = dynamic_cast<AppleConnectionForm*>(connections->form());
    ASSERT_NE(apple, nullptr);
    ASSERT_NO_FATAL_FAILURE(fillAppleForm(*apple));
    screenshot("onboarding-5-apple-form");
    apple->findChild<QPushButton*>(QStringLiteral("connections-test-and-save"))->click();
    ASSERT_TRUE(waitUntil([this, onboarding] { return app_->navigator().currentPage() == onboarding; },
                          std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&connection] { return connection.appleCard().isConnected(); }));
    EXPECT_EQ(connection.appleCard().stateMark(), AppIconRole::check);
    EXPECT_EQ(connection.appleCard().subtitle(), localization_->tr(LocalizationKeys::onboardingConnected));
    EXPECT_TRUE(connection.appleCard().isSelected());
    screenshot("onboarding-6-connected");

    connection.getStartedButton()->click();
    ASSERT_TRUE(waitUntil([this] { return app_->homeShell() != nullptr; }));
    EXPECT_EQ(app_->navigator().depth(), 1);
    EXPECT_EQ(preferences_.getBool(kHasCompletedOnboardingKey), true);
    std::vector<std::string> reports;
    for (const RecordingErrorLogger::InfoCall& info : errors_->infos()) {
        reports.push_back(info.message);
    }
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "User completed onboarding"), 1);
    screenshot("onboarding-7-home");

    // The same profile started again opens the shell directly.
    startOver();
    ASSERT_TRUE(waitUntil([this] { return app_->firstScreen() != FerrolinApp::FirstScreen::loading; }));
    EXPECT_EQ(app_->firstScreen(), FerrolinApp::FirstScreen::home);
    EXPECT_NE(app_->homeShell(), nullptr);
    screenshot("onboarding-8-restarted");
}

TEST_F(StoreSimulatorEndToEndTest, CompetitorIsLookedUpWatchedTurnedIntoAStrategyAndRefreshed)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NE(openStrategyList(*app_), nullptr);
    app_->findChild<QPushButton*>(QStringLiteral("competitor-analysis"))->click();
    CompetitorAnalysisScreen* analysis = shownPage<CompetitorAnalysisScreen>(*app_);
    ASSERT_NE(analysis, nullptr);
    screenshot("competitor-01-opened");

    // Both kinds of price; France fails at the store.
    analysis->appIdInput()->setText(QStringLiteral("1500000001"));
    analysis->fetchButton()->click();
    ASSERT_TRUE(waitUntil(
        [analysis] {
            const CompetitorFetchState state = analysis->controller().state();
            return !state.isLoading && (state.result || state.errorCode);
        },
        std::chrono::seconds(90)));
    const CompetitorFetchState looked = analysis->controller().state();
    ASSERT_TRUE(looked.result);
    EXPECT_EQ(looked.result->overallStatus, "partial");
    EXPECT_EQ(looked.result->prices.size(), 3U);
    EXPECT_NE(analysis->findChild<QWidget*>(QStringLiteral("competitor-partial")), nullptr);
    EXPECT_NE(analysis->findChild<QWidget*>(QStringLiteral("create-strategy-from-iap")), nullptr);
    screenshot("competitor-02-looked-up");

    CompetitorWatchController& watchList = scope_->competitorWatchItemsProvider();
    analysis->findChild<QPushButton*>(QStringLiteral("add-to-watchlist"))->click();
    ASSERT_TRUE(waitUntil([&watchList] {
        const std::vector<CompetitorWatchItem>* items = watchList.state().dataOrNull();
        return items != nullptr && items->size() == 1;
    }));
    screenshot("competitor-03-watched");

    analysis->findChild<QPushButton*>(QStringLiteral("create-strategy-from-prices"))->click();
    CustomStrategiesController& strategies = scope_->customStrategiesProvider();
    ASSERT_TRUE(waitUntil([&strategies] {
        const std::vector<CustomStrategy>* stored = strategies.state().dataOrNull();
        return stored != nullptr && std::any_of(stored->begin(), stored->end(), [](const CustomStrategy& strategy) {
                   return strategy.name == "Competitor: Sketch Pad";
               });
    }));
    ASSERT_TRUE(waitUntil([this] { return shownPage<StrategyListScreen>(*app_) != nullptr; }));
    screenshot("competitor-04-strategy-created");

    showRoute(app_.get(), pageContext(), kCompetitorWatchlistRoute);
    CompetitorWatchlistScreen* list = shownPage<CompetitorWatchlistScreen>(*app_);
    ASSERT_NE(list, nullptr);
    const std::string id = watchList.state().dataOrNull()->front().id;
    const auto refreshOnce = [&] {
        auto* refresh = list->findChild<AppIconButton*>(QStringLiteral("refresh-watch-item"));
        ASSERT_NE(refresh, nullptr);
        ASSERT_TRUE(refresh->isEnabled());
        refresh->click();
        ASSERT_TRUE(watchList.isRefreshing(id));
        ASSERT_TRUE(waitUntil([&] { return !watchList.isRefreshing(id); }, std::chrono::seconds(90)));
    };
    ASSERT_NO_FATAL_FAILURE(refreshOnce());
    screenshot("competitor-05-refreshed");

    // The store raises the GB price from 10 to 12.5.
    const std::string raise = environment_.at("SIMULATOR_COMPETITOR_RAISE");
    const std::size_t path = raise.find('/', raise.find("//") + 2);
    httplib::Client control(raise.substr(0, path));
    const httplib::Result raised = control.Post(raise.substr(path));
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->status, 204);
    ASSERT_NO_FATAL_FAILURE(refreshOnce());
    screenshot("competitor-06-refreshed-again");

    auto* row = list->findChild<AppSurface*>(QStringLiteral("watch-item"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    CompetitorWatchDetailScreen* detail = shownPage<CompetitorWatchDetailScreen>(*app_);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([detail] { return detail->findChild<CompetitorChangeCard*>() != nullptr; }));
    const auto* prices
        = detail->findChild<CompetitorChangeCard*>()->findChild<QLabel*>(QStringLiteral("change-prices"));
    EXPECT_EQ(prices->text(), QStringLiteral("\u00a310.00\n\u00a312.50 (+25.0%)"));
    EXPECT_NE(detail->findChild<QWidget*>(QStringLiteral("failed-countries")), nullptr);
    screenshot("competitor-07-detail");
}

TEST_F(StoreSimulatorEndToEndTest, EditorRevertDeletesTheChosenScheduledPricesAndRecordsThem)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScheduledProMonthly(product, editor));
    const int scheduled = editor->controller().view().scheduledChangeCount;
    // The card counts territories, not changes: a territory can hold more than one.
    std::set<std::string> territories;
    for (const AppleUpcomingPriceChange& change : editor->controller().scheduledChanges()) {
        territories.insert(change.territoryCode);
    }
    ASSERT_TRUE(editor->upcomingChangesCard()->isVisibleTo(editor));
    EXPECT_TRUE(editor->upcomingChangesCard()->description()->text().endsWith(
        localization_->tr(LocalizationKeys::featureUxPricingTerritoriesCount,
                          {{"count", QString::number(static_cast<int>(territories.size()))}})))
        << editor->upcomingChangesCard()->description()->text().toStdString();
    screenshot("pricing-revert-01-card");

    RevertTerritoriesDialog* dialog = chooseRevertTerritories(*editor, {QStringLiteral("FRA"), QStringLiteral("DEU")});
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->selection(), (std::set<std::string>{"DEU", "FRA"}));
    screenshot("pricing-revert-02-dialog");

    dialog->revertButton()->click();
    const OverlaidWait reverted = waitShowingTheOverlay(*editor, "pricing-revert-03-overlay", [&] {
        return editor->controller().view().scheduledChangeCount == scheduled - 2;
    });
    ASSERT_TRUE(reverted.ended);
    EXPECT_TRUE(reverted.overlaid);
    QStringList toasts;
    for (AppToast* toast : app_->findChildren<AppToast*>()) {
        toasts << toast->message();
    }
    EXPECT_TRUE(toasts.contains(localization_->tr(LocalizationKeys::featureUxPricingRevertSuccess, {{"count", "2"}})));
    screenshot("pricing-revert-04-reverted");

    const std::vector<AppleUpcomingPriceChange> left
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(30));
    EXPECT_EQ(static_cast<int>(left.size()), scheduled - 2);
    EXPECT_TRUE(std::ranges::none_of(left, [](const AppleUpcomingPriceChange& change) {
        return change.territoryCode == "FRA" || change.territoryCode == "DEU";
    }));
    const std::vector<AuditLogEntry> history = scope_->databaseProvider().loadAuditLogs(100, 0);
    ASSERT_EQ(history.size(), 1U);
    EXPECT_TRUE(history[0].success);
    ASSERT_EQ(history[0].changes.size(), 2U);
    EXPECT_EQ(history[0].changes[0].countryCode, "DEU");
    EXPECT_EQ(history[0].changes[1].countryCode, "FRA");
}

// The simulator's id of a seeded scheduled subscription price: it numbers the seeded prices of
// every subscription in seed order, each subscription's current prices before its scheduled ones.
std::string seededScheduledPriceId(const std::string& productId, const std::string& territory)
{
    QFile file(QStringLiteral(FERROLIN_SIMULATOR_SEED));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const Json seed = parseJson(file.readAll().toStdString());
    int count = 0;
    for (const Json& app : seed.at("apple").at("apps")) {
        for (const Json& group : app.value("subscriptionGroups", Json::array())) {
            for (const Json& subscription : group.at("subscriptions")) {
                count += static_cast<int>(subscription.at("prices").size());
                const Json scheduled
                    = subscription.value("scheduledPrices", Json::object()).value("prices", Json::object());
                for (const auto& [code, price] : scheduled.items()) {
                    ++count;
                    if (subscription.at("productId") == productId && code == territory) {
                        return subscription.at("id").get<std::string>() + "-price-" + std::to_string(count);
                    }
                }
            }
        }
    }
    return {};
}

TEST_F(StoreSimulatorEndToEndTest, EditorRevertThatTheStoreRefusesEndsFailedWithARetry)
{
    const std::string priceId = seededScheduledPriceId("com.example.trailnote.pro.monthly", "FRA");
    ASSERT_FALSE(priceId.empty());
    ASSERT_NO_FATAL_FAILURE(buildApplication(
        {"--fail", QStringLiteral("DELETE:/v1/subscriptionPrices/%1=500x10").arg(QString::fromStdString(priceId))}));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScheduledProMonthly(product, editor));
    const int scheduled = editor->controller().view().scheduledChangeCount;

    RevertTerritoriesDialog* dialog = chooseRevertTerritories(*editor, {QStringLiteral("FRA")});
    ASSERT_NE(dialog, nullptr);
    dialog->revertButton()->click();
    const std::string operationId = "price_update_apple_" + product.id;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ProgressState& state : scope_->progressServiceProvider().operations()) {
                if (state.id == operationId && state.isCompleted) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(60)));
    const std::vector<ProgressState> operations = scope_->progressServiceProvider().operations();
    const auto failed = std::ranges::find(operations, operationId, &ProgressState::id);
    ASSERT_NE(failed, operations.end());
    EXPECT_FALSE(failed->success);
    QStringList toasts;
    for (AppToast* toast : app_->findChildren<AppToast*>()) {
        toasts << toast->message();
    }
    // It says what the store answered and what to do, not only "Retry", in the words its history
    // line reads.
    const QString title = localization_->trKey(QStringLiteral("feature_ux.pricing_editor.revert_skipped"),
                                               {{QStringLiteral("count"), QStringLiteral("1")}});
    const QString answer = localization_->trKey(QStringLiteral("errors.store_server_error"));
    EXPECT_TRUE(std::ranges::any_of(toasts, [&](const QString& toast) {
        return toast.startsWith(title) && toast.contains(answer);
    })) << toasts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(waitUntil([editor] { return editor->shown() == PricingEditorScreen::Shown::editor; }));
    screenshot("pricing-revert-05-refused");

    // France keeps its scheduled price, and nothing was recorded as reverted: the history keeps
    // the attempt, France's line failed.
    const std::vector<AppleUpcomingPriceChange> left
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(30));
    EXPECT_EQ(static_cast<int>(left.size()), scheduled);
    const std::vector<AuditLogEntry> entries = scope_->databaseProvider().loadAuditLogs(100, 0);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].status, AuditEntryStatus::done);
    EXPECT_FALSE(entries[0].success);
    ASSERT_EQ(entries[0].changes.size(), 1U);
    EXPECT_EQ(entries[0].changes[0].countryCode, "FRA");
    EXPECT_EQ(entries[0].changes[0].outcome.state, WriteLineState::refused);
}

// Types each price into the bulk row of the product it is keyed by (its base plan, else its
// product id), as a user does; the products typed for, by that key.
std::map<std::string, PricingEntity> typeBulkPrices(BulkPricingScreen& bulk,
                                                    const std::map<std::string, QString>& typed)
{
    std::map<std::string, PricingEntity> products;
    for (const BulkProductRow& row : bulk.controller().rows()) {
        const std::string key = row.entity.basePlanId.value_or(row.entity.storeProductId.value_or(""));
        const auto price = typed.find(key);
        QLineEdit* input = bulk.pricingPanel()->table()->priceInput(row.key);
        if (price != typed.end() && input != nullptr) {
            products[key] = row.entity;
            QTest::keyClicks(input, price->second);
        }
    }
    return products;
}

// The writes recorded by the simulator from `from` on ("PATCH <url>"): every request but a read and
// the token exchange.
std::vector<std::string> recordedWrites(const QString& path, qint64 from)
{
    std::vector<std::string> writes;
    for (const Json& request : recordedRequests(path, from)) {
        const std::string method = request.at("method").get<std::string>();
        const std::string url = request.at("url").get<std::string>();
        if (method != "GET" && !url.ends_with("/token")) {
            writes.push_back(method + " " + url);
        }
    }
    return writes;
}

// A 20-digit US base price typed for a Google Play product is refused where it is typed: the field
// says the highest price it takes, nothing can be previewed or applied, and no write reaches the
// store.
TEST_F(StoreSimulatorEndToEndTest, BulkRefusesAUsBasePriceAboveTheStoresHighest)
{
    QStringList options;
    const QString record = simulatorRecord(options);
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::google, screen, options));
    ASSERT_NO_FATAL_FAILURE(listEveryGoogleProduct(*screen));
    BulkPricingScreenController& controller = screen->controller();
    ASSERT_FALSE(controller.rows().empty());
    const BulkProductRow row = controller.rows().front();
    QLineEdit* price = screen->pricingPanel()->table()->priceInput(row.key);
    ASSERT_NE(price, nullptr);
    settleE2e();
    const qint64 beforeTyping = QFileInfo(record).size();

    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("12345678901234567890"));
    settleE2e();
    EXPECT_EQ(controller.priceText(row.key), "12345678901234567890");
    EXPECT_TRUE(price->property("error").toBool());
    const QString refused = localization_->trText(numberAboveBoundText(bulkPriceBound(StorePlatform::google)));
    EXPECT_EQ(price->toolTip(), refused);
    EXPECT_EQ(price->accessibleDescription(), refused);
    EXPECT_TRUE(refused.contains(QString::fromStdString(formatMoney(kGooglePlayHighestUsPrice, "USD"))))
        << refused.toStdString();
    EXPECT_TRUE(controller.drafts().drafts.empty());
    EXPECT_FALSE(screen->previewButton()->isEnabled());
    screenshot("bulk-price-01-out-of-range");

    // A press on the preview builds nothing to apply.
    screen->previewButton()->click();
    settleE2e();
    EXPECT_EQ(controller.preview(), nullptr);
    // Without a preview the panel and its Apply are not shown: there is nothing to press.
    QPushButton* apply = screen->previewPanel()->applyButton();
    EXPECT_FALSE(apply->isVisibleTo(screen) && apply->isEnabled());
    EXPECT_EQ(recordedWrites(record, beforeTyping), std::vector<std::string>{});
}

TEST_F(StoreSimulatorEndToEndTest, BulkPreviewAppliesRevertsAndExchangesTheTemplate)
{
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::google, screen));
    ASSERT_NO_FATAL_FAILURE(listEveryGoogleProduct(*screen));
    BulkPricingScreenController& controller = screen->controller();

    // Both base plans of the subscription get a new US base price.
    std::vector<PricingEntity> plans;
    for (const BulkProductRow& row : controller.rows()) {
        if (row.entity.basePlanId == "monthly" || row.entity.basePlanId == "yearly") {
            plans.push_back(row.entity);
            QLineEdit* price = screen->pricingPanel()->table()->priceInput(row.key);
            ASSERT_NE(price, nullptr);
            QTest::keyClicks(price,
                             row.entity.basePlanId == "monthly" ? QStringLiteral("6.99") : QStringLiteral("59.99"));
        }
    }
    ASSERT_EQ(plans.size(), 2U);
    const PricingEntity monthly = plans[0].basePlanId == "monthly" ? plans[0] : plans[1];
    std::map<std::string, double> before;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(monthly), std::chrono::seconds(30))) {
        before[price.territoryCode] = price.amount;
    }

    screen->previewButton()->click();
    ASSERT_TRUE(waitUntil([&] { return controller.preview() != nullptr && !controller.isBusy(); }));
    ASSERT_EQ(controller.preview()->changedProductCount(), 2);
    PreviewPanel* panel = screen->previewPanel();
    ASSERT_TRUE(panel->applyButton()->isEnabled());
    screen->scrollArea()->verticalScrollBar()->setValue(screen->previewSlot()->y());
    screenshot("bulk-preview-01-built");

    panel->rows().front()->detailsButton()->click();
    AppDetailSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = app_->findChild<AppDetailSheet*>()) != nullptr; }));
    sheet->settle();
    EXPECT_NE(sheet->findChild<BulkPreviewDetailsSheet*>(), nullptr);
    screenshot("bulk-preview-02-details");
    sheet->dismiss();
    ASSERT_TRUE(waitUntil([&] { return app_->findChild<AppDetailSheet*>() == nullptr; }));

    AppOverlayAnswers::answerNextConfirm(true);
    panel->applyButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return scope_->databaseProvider().loadAuditLogs(10).size() == 2U; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }));
    for (const AuditLogEntry& entry : scope_->databaseProvider().loadAuditLogs(10)) {
        EXPECT_TRUE(entry.id.starts_with("google_")) << entry.id;
    }
    std::map<std::string, double> applied;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(monthly), std::chrono::seconds(30))) {
        applied[price.territoryCode] = price.amount;
    }
    EXPECT_NE(applied["US"], before["US"]);
    EXPECT_NEAR(applied["US"], 6.99, 0.5);
    EXPECT_TRUE(bulkResultsShown(*screen));
    screenshot("bulk-preview-03-applied");

    const auto revertible = std::find_if(
        controller.preview()->items.begin(), controller.preview()->items.end(),
        [&](const BulkPricingPreviewItem& item) { return item.entity && item.entity->id == monthly.id; });
    ASSERT_NE(revertible, controller.preview()->items.end());
    ASSERT_TRUE(controller.canRevertItem(*revertible));
    AppOverlayAnswers::answerNextConfirm(true);
    spawn(screen, controller.revertPreviewItem(*revertible), "e2e");
    ASSERT_TRUE(
        waitUntil([&] { return scope_->databaseProvider().loadAuditLogs(10).size() == 3U; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }));
    std::map<std::string, double> reverted;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(monthly), std::chrono::seconds(30))) {
        reverted[price.territoryCode] = price.amount;
    }
    for (const auto& [region, price] : applied) {
        if (before.contains(region) && std::abs(price - before[region]) > 1e-6) {
            EXPECT_DOUBLE_EQ(reverted[region], before[region]) << region;
        }
    }
    screenshot("bulk-preview-04-reverted");

    screen->header()->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !saveFileDialog_->requests.empty() && !controller.isExporting(); }));
    const SaveFileRequest saved = saveFileDialog_->requests.back();
    EXPECT_EQ(saved.suggestedName, "bulk_pricing_template.csv");
    screenshot("bulk-preview-05-exported");

    filePicker_->queueFile("bulk_pricing_template.csv", saved.bytes);
    screen->header()->importButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return !filePicker_->requests.empty() && !controller.isBusy(); }, std::chrono::seconds(60)));
    ASSERT_NE(controller.preview(), nullptr);
    EXPECT_EQ(controller.preview()->items.size(), 2U);
    screen->scrollArea()->verticalScrollBar()->setValue(screen->previewSlot()->y());
    screenshot("bulk-preview-06-imported");
    AppOverlayAnswers::reset();
}

// The editor's review sheet, once the review button has opened it.
PricingReviewSheet* openReview(QWidget& window, PricingEditorScreen& editor)
{
    editor.reviewButton()->click();
    PricingReviewSheet* sheet = nullptr;
    const bool shown = QTest::qWaitFor([&] { return (sheet = window.findChild<PricingReviewSheet*>()) != nullptr; },
                                       test::scaledMs(std::chrono::seconds(30)));
    return shown ? sheet : nullptr;
}

// The rows the sheet lists under `filter`.
std::vector<PricingChangeRow> reviewedRows(PricingReviewSheet& sheet, PricingReviewFilter filter)
{
    QComboBox* select = sheet.filterSelect();
    select->setCurrentIndex(select->findData(static_cast<int>(filter)));
    std::vector<PricingChangeRow> rows;
    for (const std::size_t index : sheet.controller().visibleRows()) {
        rows.push_back(sheet.controller().model().set().rows[index]);
    }
    return rows;
}

// The one operation of the product's price writes, once it has ended.
std::optional<ProgressState> endedPriceWrite(ProgressService& progress, const PricingEntity& product)
{
    const std::string family = "price_update_apple_" + product.id;
    for (const ProgressState& state : progress.operations()) {
        if (state.id.starts_with(family) && state.isCompleted) {
            return state;
        }
    }
    return std::nullopt;
}

// The product's one history entry, once the write has recorded it.
std::optional<AuditLogEntry> recordedWrite(AuditLogController& history)
{
    const std::vector<AuditLogEntry>* entries = history.state().dataOrNull();
    if (entries == nullptr || entries->empty()) {
        return std::nullopt;
    }
    return entries->front();
}

// A bulk apply that ends in the background leaves its card: wherever the pointer goes, from a
// preview row's Revert to the sidebar, nothing on the page moves, and the card reads whole at
// the page's foot, at 1300 and 2560 px.
TEST_F(StoreSimulatorEndToEndTest, ABulkApplyThatEndsMovesNothingUnderThePointerWhereverItGoes)
{
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::google, screen));
    ASSERT_NO_FATAL_FAILURE(listEveryGoogleProduct(*screen));
    BulkPricingScreenController& controller = screen->controller();
    struct Size {
        int width;
        int height;
        const char* price;
    };
    for (const Size size : {Size{1300, 900, "3.99"}, Size{2560, 1440, "4.49"}}) {
        SCOPED_TRACE(size.width);
        app_->resize(size.width, size.height);
        settleE2e();
        const auto maps = std::ranges::find_if(
            controller.rows(), [](const BulkProductRow& row) { return row.entity.storeProductId == "offline_maps"; });
        ASSERT_NE(maps, controller.rows().end());
        QLineEdit* price = screen->pricingPanel()->table()->priceInput(maps->key);
        ASSERT_NE(price, nullptr);
        price->clear();
        QTest::keyClicks(price, QString::fromLatin1(size.price));
        screen->previewButton()->click();
        ASSERT_TRUE(waitUntil([&] { return controller.preview() != nullptr && !controller.isBusy(); }));
        const std::size_t written = scope_->databaseProvider().loadAuditLogs(10).size();
        AppOverlayAnswers::answerNextConfirm(true);
        screen->previewPanel()->applyButton()->click();
        ASSERT_TRUE(waitUntil([&] { return scope_->databaseProvider().loadAuditLogs(10).size() == written + 1; },
                              std::chrono::seconds(60)));
        ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }));
        ASSERT_TRUE(bulkResultsShown(*screen));
        // The toast that tells of the apply goes after its time; the card of the run stays for the rest of its own.
        stillShot(QStringLiteral("tray-bulk-00-applied-%1").arg(size.width));
        for (int turn = 0; turn < 10 && app_->findChild<AppToast*>() != nullptr; ++turn) {
            toastSleeper_.advance(std::chrono::seconds(10));
            settleE2e();
        }
        ASSERT_TRUE(waitUntil([&] { return !shownCards().empty(); }));
        // The user scrolls to the end, where the tray's room shows under the last row.
        QScrollBar* scroll = screen->scrollArea()->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        settleE2e();
        ASSERT_FALSE(screen->previewPanel()->rows().empty());
        const QPushButton* revert = screen->previewPanel()->rows().front()->revertButton();
        restPointerAt(rectInWindow(*revert).center());
        const QRect before = rectInWindow(*revert);
        EXPECT_TRUE(cardFaults().isEmpty()) << cardFaults().join(u" | ").toStdString();
        stillShot(QStringLiteral("tray-bulk-01-pointer-on-revert-%1").arg(size.width));

        // The success's card goes after its time, then the pointer goes to the sidebar.
        progressSleeper_.advance(std::chrono::seconds(10));
        settleE2e();
        EXPECT_TRUE(shownCards().empty());
        EXPECT_EQ(rectInWindow(*revert), before) << "the page moved as the card went";
        const WorkspaceSidebar* sidebar = app_->findChild<WorkspaceSidebar*>();
        ASSERT_NE(sidebar, nullptr);
        restPointerAt(rectInWindow(*sidebar).center());
        EXPECT_EQ(rectInWindow(*revert), before) << "the page moved as the pointer left it";
        EXPECT_TRUE(cardFaults().isEmpty()) << cardFaults().join(u" | ").toStdString();
        stillShot(QStringLiteral("tray-bulk-02-pointer-on-sidebar-%1").arg(size.width));
        QCursor::setPos(-10000, -10000);
    }
    AppOverlayAnswers::reset();
}

// The bulk page moves only when the user scrolls it: with the preview's Apply near the top of the
// view and the pointer resting on the page, an apply while it runs and as it ends, and a template
// that lands, leave what the user reads where it was (0 px), at 1300 and 2560 px, in English and
// in Arabic; no card or toast stands over a control or a warning meanwhile.
TEST_F(StoreSimulatorEndToEndTest, TheBulkPageStaysStillWhenAnApplyOrAnImportEnds)
{
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::google, screen));
    ASSERT_NO_FATAL_FAILURE(listEveryGoogleProduct(*screen));
    BulkPricingScreenController& controller = screen->controller();
    struct Case {
        const char* locale;
        int width;
        int height;
        const char* price;
    };
    for (const Case c : {Case{"en-US", 1300, 900, "3.99"}, Case{"en-US", 2560, 1440, "4.49"},
                         Case{"ar-SA", 1300, 900, "3.49"}, Case{"ar-SA", 2560, 1440, "4.99"}}) {
        const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(c.locale)).arg(c.width);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(localization_->setLocale(QString::fromLatin1(c.locale)));
        app_->resize(c.width, c.height);
        settleE2e();
        const auto maps = std::ranges::find_if(
            controller.rows(), [](const BulkProductRow& row) { return row.entity.storeProductId == "offline_maps"; });
        ASSERT_NE(maps, controller.rows().end());
        QLineEdit* price = screen->pricingPanel()->table()->priceInput(maps->key);
        ASSERT_NE(price, nullptr);
        price->clear();
        QTest::keyClicks(price, QString::fromLatin1(c.price));
        screen->previewButton()->click();
        // The preview button brings the preview into view; the user waits until it has.
        ASSERT_TRUE(waitUntil([&] { return previewSettled(*screen) && !screen->isBringingPreviewIntoView(); }));
        // The user brings Apply near the top of the view and leaves the pointer on the preview.
        QScrollBar* scroll = screen->scrollArea()->verticalScrollBar();
        QPushButton* apply = screen->previewPanel()->applyButton();
        scroll->setValue(apply->mapTo(screen->scrollArea()->widget(), QPoint(0, 0)).y() - 24);
        settleE2e();
        QWidget* summary = screen->previewPanel()->summaryBox();
        restPointerAt(rectInWindow(*summary).center());

        // What the user reads: Apply and the figures under the pointer. The page is looked at once
        // the apply runs, once it has ended, while the template is read and once it has landed.
        const std::vector<const QWidget*> read{apply, summary};
        const std::vector<QPoint> before = placesOf(read);
        // The preview the apply replaces with its results.
        const BulkPricingPreview* reviewed = controller.preview();
        AppOverlayAnswers::answerNextConfirm(true);
        apply->click();
        ASSERT_TRUE(waitUntil([&] { return controller.isBusy() && !shownCards().empty(); }));
        settleE2e();
        EXPECT_EQ(placesOf(read), before) << "the page moved as the apply ran";
        ASSERT_TRUE(waitUntil([&] { return controller.preview() != reviewed && previewSettled(*screen); },
                              std::chrono::seconds(60)));
        settleE2e();
        EXPECT_EQ(placesOf(read), before) << "the page moved as the apply ended";
        const QStringList covered = controlsUnderTray();
        EXPECT_TRUE(covered.isEmpty()) << covered.join(u", ").toStdString();
        stillShot(QStringLiteral("bulk-still-01-applied-%1").arg(name));

        screen->header()->exportButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !saveFileDialog_->requests.empty() && !controller.isExporting(); }));
        const SaveFileRequest saved = saveFileDialog_->requests.back();
        restPointerAt(rectInWindow(*summary).center());
        const std::vector<QPoint> beforeImport = placesOf(read);
        const BulkPricingPreview* applied = controller.preview();
        filePicker_->queueFile("bulk_pricing_template.csv", saved.bytes);
        screen->header()->importButton()->click();
        ASSERT_TRUE(waitUntil([&] { return controller.isBusy(); }));
        settleE2e();
        EXPECT_EQ(placesOf(read), beforeImport) << "the page moved as the template was read";
        ASSERT_TRUE(waitUntil([&] { return controller.preview() != applied && previewSettled(*screen); },
                              std::chrono::seconds(60)));
        settleE2e();
        EXPECT_EQ(placesOf(read), beforeImport) << "the page moved as the import landed";
        stillShot(QStringLiteral("bulk-still-02-imported-%1").arg(name));
        QCursor::setPos(-10000, -10000);
        for (int turn = 0; turn < 10 && app_->findChild<AppToast*>() != nullptr; ++turn) {
            toastSleeper_.advance(std::chrono::seconds(10));
            settleE2e();
        }
        progressSleeper_.advance(std::chrono::seconds(10));
        settleE2e();
    }
    ASSERT_TRUE(localization_->setLocale(Localization::fallbackLocale()));
    AppOverlayAnswers::reset();
}

// After an editor's write the card of its scheduled changes comes in above the rules: what the
// user was reading stays where it was, and the write's card reads whole at the page's foot.
TEST_F(StoreSimulatorEndToEndTest, AnEditorWriteKeepsWhatTheUserReadsInPlaceAndItsCardReadsWhole)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, true));
    app_->resize(1300, 900);
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ApplePricePoint france;
    ASSERT_NO_FATAL_FAILURE(openYearlyWithFranceOverridden(product, editor, france));
    ASSERT_FALSE(editor->upcomingChangesCard()->isVisibleTo(editor));
    const QWidget* rules = editor->rulesCard();
    // The pointer rests on the rules' title, in sight above the bar.
    restPointerAt(rectInWindow(*rules).topLeft() + QPoint(rules->width() / 2, 24));
    const QRect before = rectInWindow(*rules);

    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return endedPriceWrite(progress_, product).has_value(); }, std::chrono::seconds(90)));
    ASSERT_TRUE(waitUntil(
        [&] { return !editor->controller().view().isBusy && editor->upcomingChangesCard()->isVisibleTo(editor); }));
    settleE2e();
    EXPECT_EQ(rectInWindow(*rules), before) << "the rules moved as the scheduled changes came in";
    stillShot(QStringLiteral("tray-editor-01-written-1300"));
    // The toast that tells of the write goes after its time; the write's card shows for the rest of its own.
    for (int turn = 0; turn < 10 && app_->findChild<AppToast*>() != nullptr; ++turn) {
        toastSleeper_.advance(std::chrono::seconds(10));
        settleE2e();
    }
    ASSERT_TRUE(waitUntil([&] { return !shownCards().empty(); }));
    EXPECT_EQ(rectInWindow(*rules), before);
    stillShot(QStringLiteral("tray-editor-02-card-1300"));
    EXPECT_TRUE(cardFaults().isEmpty()) << cardFaults().join(u" | ").toStdString();

    app_->resize(2560, 1440);
    settleE2e();
    stillShot(QStringLiteral("tray-editor-03-card-2560"));
    EXPECT_TRUE(cardFaults().isEmpty()) << cardFaults().join(u" | ").toStdString();
}

// The entry of a revert or a rollback that the store took whole: of its kind, done, a written
// line per territory from the price it went from to the one it went back to (`expected`, by
// territory), naming no strategy.
void expectPutBack(const AuditLogEntry& entry, AuditEntryKind kind,
                   const std::map<std::string, std::pair<double, double>>& expected)
{
    EXPECT_EQ(auditEntryKind(entry), kind);
    EXPECT_EQ(entry.status, AuditEntryStatus::done);
    EXPECT_TRUE(entry.success);
    ASSERT_EQ(entry.changes.size(), expected.size());
    for (const AuditLogChange& line : entry.changes) {
        SCOPED_TRACE(line.countryCode);
        ASSERT_TRUE(expected.contains(line.countryCode));
        EXPECT_EQ(line.outcome.state, WriteLineState::written);
        EXPECT_DOUBLE_EQ(line.oldPrice, expected.at(line.countryCode).first);
        EXPECT_DOUBLE_EQ(line.newPrice, expected.at(line.countryCode).second);
        EXPECT_EQ(line.indexName, std::nullopt);
    }
}

// Every way the program puts prices back, against the simulator: the App Store reverts of a
// subscription's and an in-app purchase's scheduled prices (from the editor's card), and the
// rollbacks of a recorded Google Play write of a subscription's base plan and of a one-time
// product (what the history sheet's button runs). Each leaves the store holding the prices it
// put back, one entry of its kind whose lines say so territory by territory (and name no
// strategy), and a finished card under the product's name whose words come from those lines.
TEST_F(StoreSimulatorEndToEndTest, EveryRevertAndRollbackLeavesTheStoreItsEntryAndItsCardAgreeing)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        ASSERT_TRUE(waitFor(scope_->pricingEntitiesProvider().refresh(platform), std::chrono::seconds(60)).success);
    }
    struct Path {
        const char* name;
        StorePlatform platform;
        std::string productId;
        std::optional<std::string> basePlan;
        // The territories put back; an in-app purchase's scheduled prices are its base
        // territory's, which every other territory follows.
        std::set<std::string> territories;
        AuditEntryKind kind;
        std::string card;  // the card's closing text in en-US
        const char* shot;
    };
    const std::vector<Path> paths{
        {"App Store subscription",
         StorePlatform::apple,
         "com.example.trailnote.pro.monthly",
         std::nullopt,
         {"DEU", "FRA"},
         AuditEntryKind::revert,
         "Reverted 2 territories",
         "subscription"},
        {"App Store in-app purchase",
         StorePlatform::apple,
         "com.example.kettlebell.tokens",
         std::nullopt,
         {"USA"},
         AuditEntryKind::revert,
         "Reverted 1 territory",
         "in-app-purchase"},
        {"Google Play subscription",
         StorePlatform::google,
         "pro",
         "monthly",
         {"DEU", "FRA"},
         AuditEntryKind::rollback,
         "Reverted the prices of 2 regions on Google Play",
         "base-plan"},
        {"Google Play one-time product",
         StorePlatform::google,
         "offline_maps",
         std::nullopt,
         {"DEU", "FRA"},
         AuditEntryKind::rollback,
         "Reverted the prices of 2 regions on Google Play",
         "one-time-product"},
    };
    const auto currentPrices = [this](const PricingEntity& product) {
        std::map<std::string, StorePrice> byTerritory;
        const std::vector<StorePrice> prices = product.platform == StorePlatform::apple
            ? waitFor(scope_->appleClientProvider().fetchCurrentPrices(product), std::chrono::seconds(60))
            : waitFor(scope_->googleClientProvider().fetchCurrentPrices(product), std::chrono::seconds(60));
        for (const StorePrice& price : prices) {
            const std::string code = toUpperAscii(price.territoryCode);
            byTerritory[code.size() == 2 ? iso3OrSame(code) : code] = price;
        }
        return byTerritory;
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
        const auto found = std::ranges::find_if(entities, [&path](const PricingEntity& entity) {
            return entity.platform == path.platform && entity.storeProductId == path.productId
                && (!path.basePlan || entity.basePlanId == path.basePlan);
        });
        ASSERT_NE(found, entities.end());
        const PricingEntity product = *found;
        const std::size_t recorded = scope_->databaseProvider().loadAuditLogs(100, 0).size();
        // Per territory: the price it goes from, and the one it goes back to.
        std::map<std::string, std::pair<double, double>> expected;
        if (path.platform == StorePlatform::apple) {
            const std::map<std::string, StorePrice> held = currentPrices(product);
            for (const AppleUpcomingPriceChange& change :
                 waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(60))) {
                if (path.territories.contains(change.territoryCode)) {
                    expected[change.territoryCode] = {change.newPrice, held.at(change.territoryCode).amount};
                }
            }
            ASSERT_EQ(expected.size(), path.territories.size());
            PricingEditorScreen* editor = openEditor(product);
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(waitUntil([editor] { return editor->controller().view().scheduledChangeCount > 0; }));
            std::set<QString> chosen;
            for (const std::string& territory : path.territories) {
                chosen.insert(QString::fromStdString(territory));
            }
            RevertTerritoriesDialog* dialog = chooseRevertTerritories(*editor, chosen);
            ASSERT_NE(dialog, nullptr);
            dialog->revertButton()->click();
            ASSERT_TRUE(
                waitUntil([&] { return endedPriceWrite(progress_, product).has_value(); }, std::chrono::seconds(120)));
        } else {
            // A recorded write of the product, one unit above the store's prices, to roll back.
            const std::map<std::string, StorePrice> before = currentPrices(product);
            std::vector<TerritoryPricing> rows;
            for (const std::string& territory : path.territories) {
                const StorePrice& price = before.at(territory);
                rows.push_back(changedRow(iso2ForIso3(territory).value_or(territory), territory, price.currencyCode,
                                          price.amount, price.amount + 1.0));
                expected[territory] = {price.amount + 1.0, price.amount};
            }
            const ProductPriceWriteResult written = waitFor(
                scope_->productPriceWriterProvider().writePrices(
                    {.start = {.entity = product, .operationId = priceUpdateOperationId(product), .title = "Write"},
                     .rows = rows,
                     .audit = StoreWriteAuditInput{.strategyLabel = "PPP"}}),
                std::chrono::seconds(60));
            ASSERT_TRUE(written.written());
            progress_.removeOperation(priceUpdateOperationId(product));
            const std::vector<AuditLogEntry> history = scope_->databaseProvider().loadAuditLogs(1, 0);
            ASSERT_EQ(history.size(), 1U);
            std::vector<StorePrice> storePrices;
            for (const auto& [territory, price] : currentPrices(product)) {
                storePrices.push_back(StorePrice{.territoryCode = iso2ForIso3(territory).value_or(territory),
                                                 .currencyCode = price.currencyCode,
                                                 .amount = price.amount});
            }
            const AuditRollbackResult rolledBack = waitFor(
                rollbackGooglePrices(scope_.get(), product, history[0].changes, storePrices), std::chrono::seconds(60));
            EXPECT_TRUE(rolledBack.written);
        }
        // The store holds the prices put back; an App Store revert leaves nothing scheduled there.
        const std::map<std::string, StorePrice> after = currentPrices(product);
        for (const auto& [territory, prices] : expected) {
            EXPECT_DOUBLE_EQ(after.at(territory).amount, prices.second) << territory;
        }
        if (path.platform == StorePlatform::apple) {
            for (const AppleUpcomingPriceChange& change :
                 waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(60))) {
                EXPECT_FALSE(path.territories.contains(change.territoryCode)) << change.territoryCode;
            }
        }
        // One entry of its kind, a written line per territory from the price it went from to the
        // one it went back to, naming no strategy.
        const std::vector<AuditLogEntry> entries = scope_->databaseProvider().loadAuditLogs(100, 0);
        ASSERT_EQ(entries.size(), recorded + (path.platform == StorePlatform::google ? 2U : 1U));
        expectPutBack(entries.front(), path.kind, expected);
        // The finished card goes by the product's name, its words from those lines.
        std::optional<ProgressState> card;
        for (const ProgressState& state : progress_.operations()) {
            if (state.isCompleted && state.relatedEntityId == product.id) {
                card = state;
                break;
            }
        }
        ASSERT_TRUE(card.has_value());
        EXPECT_TRUE(card->success);
        // The card names the product as every page does: set apart from the words around it.
        EXPECT_EQ(card->name, isolatedValue(product.name));
        EXPECT_EQ(card->completionMessage.value_or(""), path.card);
        screenshot(QStringLiteral("revert-and-rollback-%1").arg(QString::fromUtf8(path.shot)));
        for (const ProgressState& state : progress_.operations()) {
            progress_.removeOperation(state.id);
        }
        while (app_->navigator().canPop()) {
            app_->navigator().pop();
        }
        settleE2e();
    }
}

TEST_F(StoreSimulatorEndToEndTest, EditorReviewApplyWritesTheReviewedFranceFromTheStartDateAndRecordsIt)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, true));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ApplePricePoint france;
    ASSERT_NO_FATAL_FAILURE(openYearlyWithFranceOverridden(product, editor, france));
    const DateTime start = editor->controller().workingState().startDate.toLocal();
    screenshot("pricing-review-01-france-overridden");

    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    const std::vector<PricingChangeRow> overrides = reviewedRows(*sheet, PricingReviewFilter::manualOverrides);
    ASSERT_EQ(overrides.size(), 1U);
    EXPECT_EQ(overrides[0].iso3Code, "FRA");
    EXPECT_EQ(overrides[0].newPrice, france.customerPrice);
    EXPECT_EQ(sheet->shownRowCount(), 1);
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    screenshot("pricing-review-02-sheet-overrides");

    sheet->applyButton()->click();
    const OverlaidWait applied = waitShowingTheOverlay(*editor, "pricing-review-03-overlay",
                                                       [&] { return endedPriceWrite(progress_, product).has_value(); });
    ASSERT_TRUE(applied.ended);
    EXPECT_TRUE(applied.overlaid);
    EXPECT_TRUE(endedPriceWrite(progress_, product)->success);
    const PricingReviewSheet* closed = app_->findChild<PricingReviewSheet*>();
    EXPECT_TRUE(closed == nullptr || !closed->isVisible());
    QStringList toasts;
    for (AppToast* toast : app_->findChildren<AppToast*>()) {
        toasts << toast->message();
    }
    // The notice says the prices were written and, below, the day they take effect.
    const QString effectiveText = localization_->tr(
        LocalizationKeys::pricesUpdatedNotificationBody,
        {{"date",
          QString::fromStdString(formatShortDate(editor->controller().workingState().startDate, formatLocale()))}});
    EXPECT_TRUE(std::ranges::any_of(toasts, [&effectiveText](const QString& toast) {
        return toast.contains(effectiveText);
    })) << toasts.join(QStringLiteral(" | ")).toStdString();

    // The card shows the one scheduled price. The page draws a changed view on the controller's
    // next change notice, which may come a frame after the view itself reads one change.
    ASSERT_TRUE(waitUntil([&] {
        return editor->controller().view().scheduledChangeCount == 1
            && editor->upcomingChangesCard()->isVisibleTo(editor);
    }));
    EXPECT_TRUE(editor->upcomingChangesCard()->description()->text().endsWith(
        localization_->tr(LocalizationKeys::featureUxPricingTerritoriesCount, {{"count", "1"}})));
    screenshot("pricing-review-04-applied");

    const std::vector<AppleUpcomingPriceChange> upcoming
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(30));
    const auto written = std::ranges::find_if(upcoming, [&](const AppleUpcomingPriceChange& change) {
        return change.territoryCode == "FRA" && change.newPrice == france.customerPrice;
    });
    ASSERT_NE(written, upcoming.end());
    const DateTime effective = written->effectiveDate.toUtc();
    EXPECT_EQ(std::tuple(effective.year(), effective.month(), effective.day()),
              std::tuple(start.year(), start.month(), start.day()));

    std::optional<AuditLogEntry> entry;
    ASSERT_TRUE(waitUntil([&] { return (entry = recordedWrite(scope_->auditLogProvider())).has_value(); }));
    EXPECT_TRUE(entry->success);
    EXPECT_TRUE(entry->changeSetId.has_value());
    ASSERT_EQ(entry->changes.size(), 1U);
    EXPECT_EQ(entry->changes[0].countryCode, "FRA");
    EXPECT_EQ(entry->changes[0].newPrice, france.customerPrice);
    EXPECT_EQ(entry->changes[0].outcome.state, WriteLineState::written);
}

// Google takes a base plan's new prices and the answer is lost on the way (the connection drops
// after the store took the PATCH), and reading the prices back fails too: the store holds the new
// prices and the program cannot know it. No surface says of those prices that they did not reach
// the store, or that the store could not be reached; the card is not "Partly done".
TEST_F(StoreSimulatorEndToEndTest, AWriteWhoseAnswerIsLostIsNeverToldAsNotReached)
{
    const QString path = QStringLiteral("/androidpublisher/v3/applications/com.example.trailnote/subscriptions/pro");
    // The write's own read passes; the read-back fails with every retry.
    ASSERT_NO_FATAL_FAILURE(
        buildApplication({"--fail", "PATCH:" + path + "=lost", "--fail", "GET:" + path + "=500x3@1"}));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60));
    ASSERT_TRUE(status.success);
    const std::vector<PricingEntity>* entities = scope_->pricingEntitiesProvider().state().dataOrNull();
    ASSERT_NE(entities, nullptr);
    const auto monthly = std::find_if(entities->begin(), entities->end(),
                                      [](const PricingEntity& entity) { return entity.basePlanId == "monthly"; });
    ASSERT_NE(monthly, entities->end());

    const std::string operationId = priceUpdateOperationId(*monthly) + "::e2e-lost";
    const ProductPriceWriteResult written = waitFor(
        scope_->productPriceWriterProvider().writePrices(
            {.start = {.entity = *monthly, .operationId = operationId, .title = "Updating prices"},
             .rows = {changedRow("US", "USA", "USD", 4.99, 5.49), changedRow("DE", "DEU", "EUR", 4.99, 5.49)}}),
        std::chrono::seconds(90));
    ASSERT_EQ(written.outcome.kind, WriteOutcomeKind::unknown) << static_cast<int>(written.outcome.kind);
    EXPECT_EQ(written.outcome.unknown, 2);
    // The store did take them.
    std::map<std::string, double> held;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30))) {
        held[price.territoryCode] = price.amount;
    }
    EXPECT_DOUBLE_EQ(held["US"], 5.49);

    const MessageTranslator translate = localization_->messageTranslator();
    std::vector<std::string> shown;
    // The card: its closing text, and no "Partly done" badge.
    const std::vector<ProgressState> operations = progress_.operations();
    const auto card
        = std::ranges::find_if(operations, [&](const ProgressState& state) { return state.id == operationId; });
    ASSERT_NE(card, operations.end());
    EXPECT_EQ(card->outcome, ProgressOutcome::unknown);
    EXPECT_NE(card->outcome, ProgressOutcome::partlyDone);
    shown.push_back(card->completionMessage.value_or(""));
    // The change history: the entry's line in the list, its sheet's words and each line's words.
    std::optional<AuditLogEntry> entry;
    ASSERT_TRUE(waitUntil([&] { return (entry = recordedWrite(scope_->auditLogProvider())).has_value(); }));
    ASSERT_EQ(entry->changes.size(), 2U);
    shown.push_back(auditEntrySummary(*entry, translate));
    shown.push_back(writeOutcomeText(writeOutcomeWords(writeOutcome(*entry), entry->platform), translate));
    for (const AuditLogChange& change : entry->changes) {
        EXPECT_EQ(change.outcome.state, WriteLineState::unknown) << change.countryCode;
        shown.push_back(writeLineText(writeLineWords(change), translate));
    }
    // The dashboard's item of the entry.
    Computed<DashboardSnapshot>& dashboard = scope_->dashboardSnapshotProvider();
    dashboard.invalidate();
    std::optional<DashboardActionItem> item;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const DashboardSnapshot* snapshot = dashboard.value().dataOrNull();
            for (const DashboardActionItem& each :
                 snapshot == nullptr ? std::vector<DashboardActionItem>{} : snapshot->actionItems) {
                if (each.auditId == entry->id) {
                    item = each;
                }
            }
            return item.has_value();
        },
        test::scaledMs(std::chrono::seconds(5))));
    shown.push_back(dashboardItemTitle(*item, translate));
    // Named by the product it wrote, as the catalogue has it.
    EXPECT_TRUE(shown.back().starts_with(monthly->name + ": ")) << shown.back();
    shown.push_back(dashboardItemDescription(*item, translate));
    EXPECT_EQ(shown.back(), "It is not known whether the store took 2 prices. Open the product to check its prices.");
    for (const std::string& text : shown) {
        for (const char* notReached : {"not reached", "did not reach", "could not be reached", "Partly"}) {
            EXPECT_EQ(text.find(notReached), std::string::npos) << text;
        }
    }
    screenshot("dashboard-answer-lost");
}

TEST_F(StoreSimulatorEndToEndTest, EditorReviewApplyThatTheStoreRefusesEndsInAFailedCardAndAFailedEntry)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "POST:/v1/subscriptionPrices=500x20"}, true));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ApplePricePoint france;
    ASSERT_NO_FATAL_FAILURE(openYearlyWithFranceOverridden(product, editor, france));

    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(reviewedRows(*sheet, PricingReviewFilter::all).size(), 1U);
    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return endedPriceWrite(progress_, product).has_value() && !editor->controller().view().isBusy; },
        std::chrono::seconds(90)));
    const ProgressState ended = *endedPriceWrite(progress_, product);
    EXPECT_FALSE(ended.success);

    OperationCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (OperationCard* shown : app_->findChildren<OperationCard*>()) {
            if (shown->operationId() == ended.id && shown->isVisible()) {
                card = shown;
            }
        }
        return card != nullptr;
    }));
    EXPECT_EQ(card->badge()->tone(), AppStatusTone::destructive);
    ASSERT_TRUE(waitUntil([editor] { return editor->shown() == PricingEditorScreen::Shown::editor; }));
    screenshot("pricing-review-05-refused");

    std::optional<AuditLogEntry> entry;
    ASSERT_TRUE(waitUntil([&] { return (entry = recordedWrite(scope_->auditLogProvider())).has_value(); }));
    EXPECT_FALSE(entry->success);
    ASSERT_EQ(entry->changes.size(), 1U);
    EXPECT_EQ(entry->changes[0].countryCode, "FRA");
    EXPECT_EQ(entry->changes[0].outcome.state, WriteLineState::refused);
    // The store holds nothing new.
    EXPECT_TRUE(
        waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(30)).empty());
}

TEST_F(StoreSimulatorEndToEndTest, EditorHistoryDraftsListsDownloadsAndRollsBack)
{
    // The shipped ladders, which name the US only: France's typed price has no computed row.
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60));
    ASSERT_TRUE(status.success);
    const std::vector<PricingEntity> entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::ranges::find(entities, std::optional<std::string>("monthly"), &PricingEntity::basePlanId);
    ASSERT_NE(monthly, entities.end());
    const auto storePrices = [&] {
        std::map<std::string, double> byRegion;
        for (const StorePrice& price :
             waitFor(scope_->googleClientProvider().fetchCurrentPrices(*monthly), std::chrono::seconds(30))) {
            byRegion[price.territoryCode] = price.amount;
        }
        return byRegion;
    };
    const std::map<std::string, double> before = storePrices();
    ASSERT_TRUE(before.contains("FR"));
    const auto toasts = [this] {
        QStringList messages;
        for (AppToast* toast : app_->findChildren<AppToast*>()) {
            messages << toast->message();
        }
        return messages;
    };

    PricingEditorScreen* editor = openEditor(*monthly);
    ASSERT_NE(editor, nullptr);
    auto* history = editor->findChild<PriceHistorySection*>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(waitUntil([history] { return history->emptyState() != nullptr; }));
    const auto showHistory = [&] {
        editor->scrollArea()->ensureWidgetVisible(history, 0, 600);
        settleE2e();
    };
    showHistory();
    screenshot("pricing-history-01-empty");

    // France gets a typed price one unit above the store's, applied through the review.
    const double typed = before.at("FR") + 1.0;
    editor->searchField()->setText(QStringLiteral("France"));
    editor->activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    ASSERT_TRUE(waitUntil([this] { return app_->findChild<GooglePriceDialog*>() != nullptr; }));
    GooglePriceDialog* dialog = app_->findChild<GooglePriceDialog*>();
    dialog->field()->setText(QString::number(typed, 'f', 2));
    dialog->apply();
    ASSERT_TRUE(waitUntil([editor] { return editor->controller().workingState().manualOverrides.contains("FRA"); }));
    editor->searchField()->clear();
    editor->reviewButton()->click();
    PricingReviewSheet* review = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (review = app_->findChild<PricingReviewSheet*>()) != nullptr; }));
    if (AppDetailSheet* sheet = AppDetailSheet::containing(review)) {
        sheet->settle();
    }
    EXPECT_EQ(review->shownRowCount(), 1);
    screenshot("pricing-history-02-review");
    ASSERT_TRUE(review->applyButton()->isEnabled());
    review->applyButton()->click();

    // The push is listed as a success of one change.
    // The entry is listed, in progress, before the store is asked: wait for it to complete.
    ASSERT_TRUE(waitUntil([history] { return historySettled(*history, 1); }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([editor] { return !editor->controller().view().isBusy; }));
    EXPECT_NEAR(storePrices().at("FR"), typed, 1e-6);
    const AuditHistoryListItem* pushed = history->items().front();
    EXPECT_EQ(pushed->badge()->tone(), AppStatusTone::success);
    EXPECT_EQ(pushed->badge()->label(), localization_->tr(LocalizationKeys::featureUxAuditApplied));
    QStringList titles;
    for (const AppElidedLabel* label : pushed->findChildren<AppElidedLabel*>()) {
        titles << label->text();
    }
    EXPECT_TRUE(
        titles.contains(localization_->tr(LocalizationKeys::featureUxPricingAuditPriceChanges, {{"count", "1"}})))
        << titles.join('|').toStdString();
    showHistory();
    screenshot("pricing-history-03-listed");

    // Its details download every change of the product as CSV under the product's name.
    const auto openDetails = [&](std::size_t index) -> AuditEntryDetailsSheet* {
        QTest::mouseClick(history->items().at(index)->surface(), Qt::LeftButton);
        AuditEntryDetailsSheet* body = nullptr;
        if (!waitUntil([&] { return (body = app_->findChild<AuditEntryDetailsSheet*>()) != nullptr; })) {
            return nullptr;
        }
        if (AppDetailSheet* sheet = AppDetailSheet::containing(body)) {
            sheet->settle();
        }
        return body;
    };
    AuditEntryDetailsSheet* details = openDetails(0);
    ASSERT_NE(details, nullptr);
    ASSERT_EQ(details->rows().size(), 1U);
    screenshot("pricing-history-04-details");
    // The apply's toast has had its time; the next toast shows once it has gone.
    const auto toastsExpire = [this] {
        sleeper_.advance(std::chrono::seconds(30));
        settleE2e();
    };
    toastsExpire();
    details->csvButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !saveFileDialog_->requests.empty() && !details->model().downloading(); }));
    const SaveFileRequest saved = saveFileDialog_->requests.back();
    EXPECT_EQ(saved.suggestedName, priceHistoryFileName(*monthly));
    EXPECT_EQ(saved.extension, "csv");
    const QStringList lines = QString::fromStdString(saved.bytes).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);  // the header and France
    EXPECT_TRUE(lines[1].contains(QStringLiteral("FRA"))) << lines[1].toStdString();
    EXPECT_TRUE(toasts().contains(localization_->tr(LocalizationKeys::featureUxAuditDownloadedTo,
                                                    {{"path", QString::fromStdString(*saveFileDialog_->chosenPath)}})))
        << toasts().join('|').toStdString();
    screenshot("pricing-history-05-downloaded");

    // Rolled back from the sheet: the store holds the old price again, and the rollback is recorded.
    ASSERT_TRUE(
        waitUntil([&] { return !details->model().storePricesLoading() && details->rollbackButton()->isEnabled(); }));
    toastsExpire();
    // The rollback asks first, naming the regions, as every write does.
    AppOverlayAnswers::answerNextConfirm(true);
    details->rollbackButton()->click();
    ASSERT_TRUE(waitUntil([history] { return historySettled(*history, 2); }, std::chrono::seconds(60)));
    AppOverlayAnswers::reset();
    ASSERT_TRUE(waitUntil([this] { return app_->findChild<AuditEntryDetailsSheet*>() == nullptr; }));
    EXPECT_TRUE(
        toasts().contains(localization_->tr(LocalizationKeys::featureUxPricingGoogleRevertSuccess, {{"count", "1"}})))
        << toasts().join('|').toStdString();
    EXPECT_NEAR(storePrices().at("FR"), before.at("FR"), 1e-6);
    const std::vector<AuditLogEntry> entries = scope_->databaseProvider().loadAuditLogs(10, 0);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_TRUE(entries[0].success);
    ASSERT_EQ(entries[0].changes.size(), 1U);
    EXPECT_EQ(entries[0].changes[0].countryCode, "FRA");
    // The entry names itself a rollback as data, drawn in the language of the day the history is
    // read; its line names no strategy.
    EXPECT_EQ(auditEntryKind(entries[0]), AuditEntryKind::rollback);
    EXPECT_EQ(entries[0].changes[0].indexName, std::nullopt);
    showHistory();
    screenshot("pricing-history-06-rolled-back");
}

// Whether the product's stored draft holds `iso3` at `point`.
bool draftHolds(LocalDatabaseApi& database, const PricingEntity& product, const std::string& iso3,
                const ApplePricePoint& point)
{
    const std::optional<PricingDraft> draft = database.loadPricingDraft(pricingEntityKey(product));
    if (!draft) {
        return false;
    }
    const auto found = draft->snapshot.overridesByIso3.find(iso3);
    return found != draft->snapshot.overridesByIso3.end() && found->second == point;
}

// The editor scrolled so that the territory's row is near the top of the window; whether the
// list shows the row.
bool scrollToTerritory(PricingEditorScreen& editor, const std::string& iso3)
{
    const std::vector<StandardTerritoryRow>& rows = editor.controller().view().territoryList.rows;
    const auto row = std::ranges::find(rows, iso3, &StandardTerritoryRow::iso3);
    QListView* list = editor.territoryList();
    if (row == rows.end() || list->model() == nullptr) {
        return false;
    }
    const QModelIndex index = list->model()->index(static_cast<int>(row - rows.begin()), 0);
    QScrollArea* area = editor.scrollArea();
    const int top = list->mapTo(area->widget(), list->visualRect(index).topLeft()).y();
    area->verticalScrollBar()->setValue(top - list->visualRect(index).height());
    return true;
}

TEST_F(StoreSimulatorEndToEndTest, EditorHistoryDraftsKeepsADraftAndUndoes)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, true));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openAppleProduct("com.example.trailnote.pro.yearly", product, editor));
    ASSERT_TRUE(waitUntil([editor] { return editor->controller().computation().has_value(); }));
    EXPECT_EQ(editor->draftBanner(), nullptr);

    // Germany, one of the territories whose ladder the test exported, moved to another point
    // and kept as the draft once the editor has been quiet.
    const std::optional<ApplePricePoint> germany = overrideTerritory(*editor, product, "DEU");
    ASSERT_TRUE(germany);
    LocalDatabaseApi& database = scope_->databaseProvider();
    ASSERT_TRUE(waitUntil([&] { return draftHolds(database, product, "DEU", *germany); }));
    ASSERT_TRUE(scrollToTerritory(*editor, "DEU"));
    screenshot("pricing-history-01-germany-kept");

    // Closed and opened again: the editor starts clean and offers the draft.
    app_->navigator().pop();
    editor = openEditor(product);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([editor] { return editor->draftBanner() != nullptr; }));
    EXPECT_TRUE(editor->controller().workingState().manualOverrides.empty());
    screenshot("pricing-history-02-banner");

    editor->draftBanner()->continueButton()->click();
    ASSERT_TRUE(waitUntil([editor, &germany] {
        const StandardTerritoryRow* row = editorRow(*editor, "DEU");
        return editor->draftBanner() == nullptr && row != nullptr && row->appleCell
            && row->appleCell->newPrice == germany->customerPrice;
    }));
    EXPECT_EQ(editor->controller().workingState().manualOverrides.at("DEU"), germany->id.str());
    EXPECT_FALSE(editor->shortcutScope()->isEnabled(EditorIntent::undo));
    ASSERT_TRUE(scrollToTerritory(*editor, "DEU"));
    screenshot("pricing-history-03-continued");

    const std::optional<ApplePricePoint> france = overrideFrance(*editor, product);
    ASSERT_TRUE(france);
    ASSERT_TRUE(waitUntil([editor] { return editor->shortcutScope()->isEnabled(EditorIntent::undo); }));
    ASSERT_TRUE(scrollToTerritory(*editor, "FRA"));
    screenshot("pricing-history-04-france-overridden");

    // Ctrl+Z on a button, not in a text field, undoes the editor's last change.
    app_->activateWindow();
    QApplication::setActiveWindow(app_.get());
    editor->reviewButton()->setFocus();
    ASSERT_FALSE(isEditableTextFocus(QApplication::focusWidget()));
    QTest::keyClick(editor->reviewButton(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([editor] { return !editor->controller().workingState().manualOverrides.contains("FRA"); }));
    EXPECT_EQ(editor->controller().workingState().manualOverrides.at("DEU"), germany->id.str());
    const StandardTerritoryRow* franceRow = editorRow(*editor, "FRA");
    ASSERT_NE(franceRow, nullptr);
    EXPECT_FALSE(franceRow->appleCell && franceRow->appleCell->newPrice == france->customerPrice);
    ASSERT_TRUE(scrollToTerritory(*editor, "FRA"));
    screenshot("pricing-history-05-france-undone");
}

// The seeded monthly plan's live offers switched to, their settings seen, the prices corrected
// and France moved to another point of its ladder.
TEST_F(StoreSimulatorEndToEndTest, EditorIntroOffersSwitchCorrectPickAndUpdate)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication({}, true));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openAppleProduct("com.example.trailnote.pro.monthly", product, editor));
    ASSERT_TRUE(waitUntil([editor] { return editor->modeCard()->isVisible(); }));
    screenshot("pricing-intro-01-opened");

    activate(editor->modeCard()->tile(PricingEditorMode::introductory));
    IntroOfferModel& intro = editor->controller().introOffers();
    ASSERT_TRUE(waitUntil([&intro] {
        return intro.isIntroMode() && intro.view().offersLoad == IntroOffersLoad::loaded && !intro.view().rows.empty();
    }));
    EXPECT_TRUE(editor->introTerritoryList()->isVisible());
    EXPECT_EQ(intro.state().introductoryOfferMode, "PAY_AS_YOU_GO");
    EXPECT_EQ(intro.state().introductoryOfferDuration, "ONE_MONTH");
    EXPECT_EQ(intro.state().introductoryOfferPeriods, 3);
    EXPECT_EQ(intro.state().introductoryTargetPlanType, "UPFRONT");
    const auto introRow = [&intro](const std::string& iso3) -> const IntroTerritoryRow* {
        const auto found = std::ranges::find(intro.view().rows, iso3, &IntroTerritoryRow::iso3);
        return found == intro.view().rows.end() ? nullptr : &*found;
    };
    ASSERT_NE(introRow("FRA"), nullptr);
    ASSERT_TRUE(introRow("FRA")->offer.has_value());
    EXPECT_EQ(introRow("FRA")->offer->customerPrice, 1.99);
    // The offer base price starts at the live US offer's.
    const std::vector<ApplePricePoint>& baseLadder = editor->controller().view().baseLadder;
    const auto base = std::ranges::find_if(baseLadder, [&intro](const ApplePricePoint& point) {
        return point.id.str() == intro.state().introBasePricePointId;
    });
    ASSERT_NE(base, baseLadder.end());
    EXPECT_DOUBLE_EQ(base->customerPrice, 1.99);
    screenshot("pricing-intro-02-seeded");

    editor->correctButton()->click();
    ASSERT_TRUE(waitUntil([&intro] {
        return intro.state().introSuggestionsEnabled && intro.view().suggestions.has_value()
            && !intro.view().suggestionsComputing;
    }));
    screenshot("pricing-intro-03-corrected");

    // France moved to a point of its ladder other than the live offer's and the suggested price.
    const std::vector<AppleTerritory>& ladders
        = scope_->assetRepositoryProvider().loadAppleTerritoriesFor(product.type);
    const auto franceLadder = std::ranges::find(ladders, std::string("FRA"), &AppleTerritory::countryCode);
    ASSERT_NE(franceLadder, ladders.end());
    const IntroOfferPriceCell shownCell = introRow("FRA")->cell;
    const auto other = std::ranges::find_if(franceLadder->points, [&shownCell](const ApplePricePoint& point) {
        return std::abs(point.customerPrice - shownCell.currentPrice.value_or(0.0)) > 0.5
            && std::abs(point.customerPrice - shownCell.newPrice.value_or(0.0)) > 0.5 && point.customerPrice < 20.0;
    });
    ASSERT_NE(other, franceLadder->points.end());
    const ApplePricePoint chosen = *other;
    AppOverlayAnswers::answerNextSheet(QVariant(QString::fromStdString(chosen.id.str())));
    emit editor->introTerritoryList()->cellTapped(QStringLiteral("FRA"));
    const bool picked = waitUntil([&] {
        const IntroTerritoryRow* france = introRow("FRA");
        return france != nullptr && france->cell.newPrice == chosen.customerPrice;
    });
    AppOverlayAnswers::reset();
    ASSERT_TRUE(picked);
    EXPECT_TRUE(introRow("FRA")->cell.changed);
    screenshot("pricing-intro-04-france-picked");

    // Update: no review; the offers go out under the overlay and the toast says when they start.
    const std::optional<DateTime> offerStart = intro.state().introStartDate;
    editor->reviewButton()->click();
    const OverlaidWait written = waitShowingTheOverlay(*editor, "pricing-intro-05-overlay",
                                                       [&] { return endedPriceWrite(progress_, product).has_value(); });
    ASSERT_TRUE(written.ended);
    EXPECT_TRUE(written.overlaid);
    ASSERT_TRUE(endedPriceWrite(progress_, product)->success)
        << endedPriceWrite(progress_, product)->completionMessage.value_or("");
    EXPECT_EQ(app_->findChild<PricingReviewSheet*>(), nullptr);
    QStringList toasts;
    for (AppToast* toast : app_->findChildren<AppToast*>()) {
        toasts << toast->message();
    }
    const QString updated = offerStart
        ? localization_->tr(LocalizationKeys::featureUxPricingIntroScheduled,
                            {{"date", QString::fromStdString(formatShortDate(*offerStart, formatLocale()))}})
        : localization_->tr(LocalizationKeys::featureUxPricingIntroUpdated);
    EXPECT_TRUE(toasts.contains(updated)) << toasts.join(QStringLiteral(" | ")).toStdString();
    screenshot("pricing-intro-06-updated");

    // The store holds France's new offer, of the seeded terms, at the subscription's own point.
    const std::vector<AppleIntroductoryOffer> live
        = waitFor(scope_->appleClientProvider().fetchIntroductoryOffers(product), std::chrono::seconds(30));
    const auto france = std::ranges::find_if(live, [](const AppleIntroductoryOffer& offer) {
        return offer.territory == "FRA" && offer.targetSubscriptionPlanType == "UPFRONT";
    });
    ASSERT_NE(france, live.end());
    EXPECT_DOUBLE_EQ(france->customerPrice, chosen.customerPrice);
    EXPECT_EQ(france->offerMode, "PAY_AS_YOU_GO");
    EXPECT_EQ(france->duration, "ONE_MONTH");
    EXPECT_EQ(france->numberOfPeriods, 3);
    EXPECT_NE(france->pricePointId, chosen.id.str());

    std::optional<AuditLogEntry> entry;
    ASSERT_TRUE(waitUntil([&] { return (entry = recordedWrite(scope_->auditLogProvider())).has_value(); }));
    EXPECT_TRUE(entry->success);
    const auto franceChange = std::ranges::find(entry->changes, std::string("FRA"), &AuditLogChange::countryCode);
    ASSERT_NE(franceChange, entry->changes.end());
    EXPECT_DOUBLE_EQ(franceChange->newPrice, chosen.customerPrice);
    EXPECT_EQ(franceChange->outcome.state, WriteLineState::written);

    // Back in the standard mode, the product's history lists the offer write.
    activate(editor->modeCard()->tile(PricingEditorMode::standard));
    auto* history = editor->findChild<PriceHistorySection*>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(waitUntil([history] { return historySettled(*history, 1); }, std::chrono::seconds(30)));
    EXPECT_EQ(history->items().front()->badge()->tone(), AppStatusTone::success);
    editor->scrollArea()->ensureWidgetVisible(history, 0, 600);
    settleE2e();
    screenshot("pricing-intro-07-history");
}

// A schedule of new prices in every territory fills more than one page of the store's lists: the
// editor reads every page and counts every territory; a client that cannot follow the store's
// next page (here: it reaches the store by another name than the one the store's links give)
// fails naming how far it read, never takes the first page for the whole schedule.
TEST_F(StoreSimulatorEndToEndTest, AScheduleOfEveryTerritoryIsReadAcrossPagesOrTheReadFails)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    ASSERT_TRUE(
        waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::apple), std::chrono::seconds(60)).success);
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto maps = std::ranges::find(entities, std::optional<std::string>("com.example.trailnote.maps"),
                                        &PricingEntity::storeProductId);
    ASSERT_NE(maps, entities.end());
    const PricingEntity product = *maps;

    // Offline Maps is given, in every territory, the Season Pass's price (a price of the ladder)
    // from a month ahead, and its own back a month later: two entries a territory, more than a
    // page of the store's list holds.
    QFile seedFile(QStringLiteral(FERROLIN_SIMULATOR_SEED));
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    const Json seed = parseJson(seedFile.readAll().toStdString());
    std::map<std::string, std::string> currencies;
    for (const Json& territory : seed.at("apple").at("territories")) {
        const Json& currency = territory.at("currency");
        currencies[territory.at("code").get<std::string>()]
            = currency.is_string() ? currency.get<std::string>() : "USD";
    }
    std::map<std::string, double> mapsPrices;
    std::map<std::string, double> seasonPrices;
    for (const Json& app : seed.at("apple").at("apps")) {
        for (const Json& purchase : app.at("inAppPurchases")) {
            const std::string id = purchase.at("productId").get<std::string>();
            for (const auto& [territory, price] : purchase.at("prices").items()) {
                if (id == "com.example.trailnote.maps") {
                    mapsPrices[territory] = price.get<double>();
                } else if (id == "com.example.trailnote.season") {
                    seasonPrices[territory] = price.get<double>();
                }
            }
        }
    }
    const auto rowsFrom = [&](const std::map<std::string, double>& from, const std::map<std::string, double>& to) {
        std::vector<TerritoryPricing> rows;
        for (const auto& [territory, price] : to) {
            if (from.contains(territory) && std::abs(from.at(territory) - price) > 1e-6) {
                rows.push_back(
                    TerritoryPricing{.countryCode = iso2ForIso3(territory).value_or(territory),
                                     .iso3Code = territory,
                                     .currencyCode = currencies[territory],
                                     .oldPricePoint = ApplePricePoint{.id = "", .customerPrice = from.at(territory)},
                                     .newPricePoint = ApplePricePoint{.id = "", .customerPrice = price}});
            }
        }
        return rows;
    };
    std::set<std::string> written;
    for (const int month : {1, 2}) {
        const std::vector<TerritoryPricing> rows
            = month == 1 ? rowsFrom(mapsPrices, seasonPrices) : rowsFrom(seasonPrices, mapsPrices);
        ASSERT_GT(rows.size(), 150U);
        const DateTime start = clock_.now().toUtc().addDays(30 * month);
        const std::vector<TerritoryWriteOutcome> outcomes = waitFor(
            scope_->appleClientProvider().updatePrices(product, {}, false, rows, start), std::chrono::seconds(120));
        for (const TerritoryWriteOutcome& outcome : outcomes) {
            if (outcome.state == WriteLineState::written || outcome.state == WriteLineState::writtenNotConfirmed) {
                written.insert(outcome.iso3Code);
            }
        }
    }
    ASSERT_GT(written.size(), 150U);

    PricingEditorScreen* editor = openEditor(product);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([editor] { return editor->controller().view().scheduledChangeCount > 0; }));
    std::set<std::string> shown;
    for (const AppleUpcomingPriceChange& change : editor->controller().scheduledChanges()) {
        shown.insert(change.territoryCode);
    }
    EXPECT_EQ(shown, written);
    EXPECT_TRUE(editor->upcomingChangesCard()->description()->text().endsWith(
        localization_->tr(LocalizationKeys::featureUxPricingTerritoriesCount,
                          {{"count", QString::number(static_cast<int>(written.size()))}})))
        << editor->upcomingChangesCard()->description()->text().toStdString();
    screenshot("pricing-upcoming-every-territory");

    // The same read through a name of the store's host that its next links do not use.
    std::string elsewhere = environment_.at("FERROLIN_APPSTORE_API_BASE");
    const std::size_t host = elsewhere.find("127.0.0.1");
    ASSERT_NE(host, std::string::npos);
    elsewhere.replace(host, std::string("127.0.0.1").size(), "localhost");
    QNetworkAccessManager network;
    QtHttpClient http(&network);
    TimerSleeper sleeper;
    LogLineErrorLogger errorLogger;
    LocalAssetRepository ladders(assets_);
    AppStoreConnectClient client(*secureStore_, http, sleeper, errorLogger, clock_, ladders, elsewhere);
    std::optional<std::string> failure;
    try {
        const std::vector<AppleUpcomingPriceChange> changes
            = waitFor(client.fetchUpcomingPriceChanges(product), std::chrono::seconds(60));
        ADD_FAILURE() << "the read gave " << changes.size() << " changes of " << written.size();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(contains(*failure, "stopped after 1 page and 200 items: the next page is on another host."))
        << *failure;
}

// A new user's whole job against the simulator: both accounts saved through the connections
// screen's forms, the price points of every storefront read from the App Store account, and a
// PPP price written to every storefront of an App Store subscription, an App Store in-app
// purchase and a Google Play base plan, each read back from the store afterwards.
class EveryStorefront : public StoreSimulatorEndToEndTest {
protected:
    // What the screenshots of the helpers below are named after.
    QString prefix_ = QStringLiteral("every-storefront-");

    // The App Store and Google Play accounts through the connections screen, as a user adds them;
    // the price points are read as soon as the App Store account is saved.
    void saveBothAccountsThroughTheForms()
    {
        const ScreenContext& context = pageContext();
        QCoro::Task<QVariant> opened = pushRoute(context, kConnectionsRoute);
        const QPointer<ConnectionsScreen> screen = app_->findChild<ConnectionsScreen*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_NO_FATAL_FAILURE(submitAppleForm(*screen));

        // The read runs in the background, its card counting the storefronts.
        bool sawProgress = false;
        ASSERT_TRUE(waitUntil([&] {
            for (OperationCard* card : app_->findChildren<OperationCard*>()) {
                if (!sawProgress && card->detail() != nullptr
                    && card->detail()->text().contains(QStringLiteral(" / 175"))
                    && !card->detail()->text().startsWith(QStringLiteral("175 "))) {
                    sawProgress = true;
                    screenshot("every-storefront-02-reading-price-points");
                }
            }
            return sawProgress || !scope_->pricePointLaddersProvider().status().reading;
        }));
        EXPECT_TRUE(sawProgress) << "the card showed no progress";

        std::string serviceAccount;
        ASSERT_FALSE(submitGoogleForm(*screen, serviceAccount).id.empty());

        const PricePointLaddersController& ladders = scope_->pricePointLaddersProvider();
        // Both ladders of 175 storefronts: a bound that only ends a hang, long enough for a busy machine.
        ASSERT_TRUE(waitUntil([&ladders] { return !ladders.status().reading; }, std::chrono::minutes(4)));
        ASSERT_EQ(ladders.status().origin, PricePointOrigin::account);
        ASSERT_EQ(ladders.status().territoryCount, 175);
        EXPECT_FALSE(ladders.status().onlyUnitedStates);
        screenshot("every-storefront-03-accounts-saved");
        app_->navigator().pop();
        (void)waitFor(std::move(opened));
    }

    // The store's product, its catalogue synced.
    PricingEntity product(StorePlatform platform, const std::string& productId, const std::string& basePlan = "")
    {
        const std::vector<PricingEntity>* entities = scope_->pricingEntitiesProvider().state().dataOrNull();
        if (entities != nullptr) {
            for (const PricingEntity& entity : *entities) {
                if (entity.platform == platform && entity.storeProductId == productId
                    && (basePlan.empty() || entity.basePlanId == basePlan)) {
                    return entity;
                }
            }
        }
        ADD_FAILURE() << "no product " << productId;
        return {};
    }

    // The product open in the editor with the PPP strategy picked and its prices corrected.
    PricingEditorScreen* corrected(const PricingEntity& entity, const QString& step)
    {
        PricingEditorScreen* editor = openEditor(entity);
        if (editor == nullptr) {
            return nullptr;
        }
        AppOverlayAnswers::answerNextSheet(QVariant(QStringLiteral("ppp")));
        editor->rulesCard()->openStrategyPicker();
        const bool picked = QTest::qWaitFor([this] { return scope_->selectedStrategyKeyProvider().get() == "ppp"; },
                                            test::scaledMs(std::chrono::seconds(5)));
        AppOverlayAnswers::reset();
        if (!picked || !correctPrices(*editor)) {
            return nullptr;
        }
        screenshot(prefix_ + step + "-corrected");
        return editor;
    }

    // The review's fix button of the kind, once the sheet shows it.
    QPushButton* fixButton(PricingReviewSheet& sheet, LocalizationKeys label)
    {
        for (QPushButton* button : sheet.findChildren<QPushButton*>(QStringLiteral("reviewFix"))) {
            if (button->isVisible() && button->text() == localization_->tr(label)) {
                return button;
            }
        }
        return nullptr;
    }

    // What the banners say, in one text.
    static QString bannerTexts(PricingReviewSheet& sheet)
    {
        QStringList texts;
        for (AppInlineBanner* banner : sheet.findChildren<AppInlineBanner*>()) {
            for (QLabel* label : banner->findChildren<QLabel*>()) {
                texts << label->text();
            }
        }
        return texts.join(QStringLiteral(" | "));
    }

    // Every text the sheet draws.
    static QString drawnTexts(QWidget& sheet)
    {
        QStringList texts;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            texts << label->text();
        }
        for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>()) {
            texts << button->text();
        }
        return texts.join(QStringLiteral(" | "));
    }

    // Applies the reviewed set and waits for the write, the overlay seen on the way; the set.
    std::optional<PricingChangeSet> apply(PricingReviewSheet& sheet, PricingEditorScreen& editor,
                                          const PricingEntity& entity, const QString& step)
    {
        const PricingChangeSet reviewed = sheet.controller().model().set();
        if (!sheet.applyButton()->isEnabled()) {
            ADD_FAILURE() << "Apply is disabled";
            return std::nullopt;
        }
        sheet.applyButton()->click();
        const OverlaidWait applied = waitShowingTheOverlay(editor, prefix_ + step + "-overlay",
                                                           [&] { return endedWrite(entity).has_value(); });
        EXPECT_TRUE(applied.ended);
        EXPECT_TRUE(applied.overlaid);
        const std::optional<ProgressState> ended = endedWrite(entity);
        if (!ended || !ended->success) {
            ADD_FAILURE() << "the write failed: " << (ended ? ended->completionMessage.value_or("") : "not ended");
            return std::nullopt;
        }
        screenshot(prefix_ + step + "-applied");
        return reviewed;
    }

    // The one ended price write of the product.
    std::optional<ProgressState> endedWrite(const PricingEntity& entity)
    {
        for (const ProgressState& state : progress_.operations()) {
            if (state.id.starts_with("price_update_") && state.id.find(entity.id) != std::string::npos
                && state.isCompleted) {
                return state;
            }
        }
        return std::nullopt;
    }

    // The territories of the rows in the status, alpha-3.
    static std::set<std::string> territoriesOf(const PricingChangeSet& set, PricingChangeRowStatus status)
    {
        std::set<std::string> codes;
        for (const PricingChangeRow& row : set.rows) {
            if (row.status == status) {
                codes.insert(row.iso3Code);
            }
        }
        return codes;
    }

    // A fresh profile with the App Store account saved, every storefront's price points read from
    // it into the data folder, and its catalogue synced.
    void startWithTheAppStoreAccountsLadders()
    {
        ladderFolder_ = std::filesystem::path(data_.filePath("ladders").toStdString());
        ASSERT_NO_FATAL_FAILURE(buildApplication());
        ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
        const PricePointLaddersController& ladders = scope_->pricePointLaddersProvider();
        ASSERT_TRUE(
            waitUntil([&ladders] { return !ladders.status().reading && ladders.status().territoryCount == 175; },
                      std::chrono::seconds(120)));
        ASSERT_TRUE(
            waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::apple), std::chrono::seconds(60)).success);
    }

    // An App Store product: reviewed with every storefront but the four without a purchasing-power
    // value ready, those kept at their current prices, written, and its scheduled prices read back.
    void priceAppStoreProductEverywhere(const PricingEntity& entity, const QString& step, int minimumReady)
    {
        PricingEditorScreen* editor = corrected(entity, step + "-01");
        ASSERT_NE(editor, nullptr);
        PricingReviewSheet* sheet = openReview(*app_, *editor);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([sheet] { return !sheet->controller().model().set().rows.empty(); }));
        const PricingChangeSet first = sheet->controller().model().set();
        // Every storefront is priced but the four the index has no value for; a storefront whose
        // computed price is its current one stays as it is.
        EXPECT_GE(sheet->controller().model().summary().ready, minimumReady);
        EXPECT_EQ(first.rows.size(), 175U);
        const std::set<std::string> withoutValue{"AIA", "MSR", "TWN", "VGB"};
        EXPECT_EQ(territoriesOf(first, PricingChangeRowStatus::blocked), withoutValue);
        EXPECT_FALSE(sheet->applyButton()->isEnabled());
        // Named in words, never by a code.
        const QString banners = bannerTexts(*sheet);
        for (const char* name : {"Anguilla", "British Virgin Islands", "Montserrat"}) {
            EXPECT_TRUE(banners.contains(QString::fromUtf8(name))) << name << " in " << banners.toStdString();
        }
        for (const char* code : {"missingTerritoryMapping", "noEffectiveChange", "staleComputation", "ppp"}) {
            EXPECT_FALSE(drawnTexts(*sheet).contains(QString::fromUtf8(code))) << code;
        }
        screenshot("every-storefront-" + step + "-02-review");

        QPushButton* keep = fixButton(*sheet, LocalizationKeys::featureUxReviewKeepCurrentPrices);
        ASSERT_NE(keep, nullptr);
        keep->click();
        ASSERT_TRUE(waitUntil([sheet] {
            return !sheet->controller().fixing() && !sheet->controller().model().anyBlocking()
                && sheet->controller().canApply();
        }));
        const PricingChangeSet kept = sheet->controller().model().set();
        EXPECT_TRUE(territoriesOf(kept, PricingChangeRowStatus::blocked).empty());
        for (const std::string& territory : withoutValue) {
            EXPECT_TRUE(territoriesOf(kept, PricingChangeRowStatus::unchanged).contains(territory)) << territory;
        }
        screenshot("every-storefront-" + step + "-03-kept");

        const std::optional<PricingChangeSet> reviewed = apply(*sheet, *editor, entity, step + "-04");
        ASSERT_TRUE(reviewed);
        std::map<std::string, double> scheduled;
        for (const AppleUpcomingPriceChange& change :
             waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(entity), std::chrono::seconds(60))) {
            scheduled[change.territoryCode] = change.newPrice;
        }
        int written = 0;
        for (const PricingChangeRow& row : reviewed->rows) {
            if (row.status != PricingChangeRowStatus::ready) {
                // Not changed: nothing scheduled, or (an in-app purchase's territory that follows a
                // new base price) its price as the review showed it, fixed.
                if (scheduled.contains(row.iso3Code)) {
                    EXPECT_NEAR(scheduled.at(row.iso3Code), row.oldPrice.value_or(-1), 1e-6)
                        << row.iso3Code << " was not to change";
                }
                continue;
            }
            ++written;
            ASSERT_TRUE(scheduled.contains(row.iso3Code)) << row.iso3Code << " was not written";
            EXPECT_NEAR(scheduled.at(row.iso3Code), row.newPrice.value_or(-1), 1e-6) << row.iso3Code;
        }
        EXPECT_GE(written, minimumReady);
        app_->navigator().pop();
        test::runOneTurn();
    }

    // The store from the start day and the write's history entry: every territory at the price
    // `promised` gives it, none left to follow the base, and one written line per territory at the
    // price the store holds (a territory left out of the change has the line of its fixed price and
    // no other). `upcoming`: the store's later prices.
    void expectEveryTerritoryAsPromised(const PricingEntity& product, const std::map<std::string, double>& promised,
                                        const AuditLogEntry& entry, std::vector<AppleUpcomingPriceChange>& upcoming)
    {
        upcoming = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(60));
        std::map<std::string, double> held;
        for (const AppleUpcomingPriceChange& change : upcoming) {
            EXPECT_TRUE(change.coveredTerritories.empty()) << change.territoryCode << " takes territories along";
            held[change.territoryCode] = change.newPrice;  // by date: the last is the one that stays
        }
        ASSERT_EQ(held.size(), 175U);
        for (const auto& [territory, price] : promised) {
            ASSERT_TRUE(held.contains(territory)) << territory;
            EXPECT_NEAR(held.at(territory), price, 1e-6) << territory;
        }
        EXPECT_TRUE(entry.success);
        std::map<std::string, double> recorded;
        for (const AuditLogChange& line : entry.changes) {
            EXPECT_EQ(line.outcome.state, WriteLineState::written) << line.countryCode;
            EXPECT_TRUE(recorded.emplace(line.countryCode, line.newPrice).second) << line.countryCode << " twice";
        }
        EXPECT_EQ(recorded.size(), 175U);
        for (const auto& [territory, price] : recorded) {
            EXPECT_NEAR(price, held.count(territory) != 0 ? held.at(territory) : -1.0, 1e-6) << territory;
        }
    }

    // Kettlebell Coach's tokens in the editor with the new US base price of $1.49, reviewed, every
    // territory without a computed price kept at its current price.
    void reviewANewTokensBase(const QString& step, PricingEntity& tokens, PricingEditorScreen*& editor,
                              PricingReviewSheet*& sheet)
    {
        ASSERT_NO_FATAL_FAILURE(startWithTheAppStoreAccountsLadders());
        tokens = product(StorePlatform::apple, "com.example.kettlebell.tokens");
        editor = corrected(tokens, step + "-01");
        ASSERT_NE(editor, nullptr);

        // The new US base price: every computed price follows it.
        const std::vector<ApplePricePoint> baseLadder = editor->controller().view().baseLadder;
        const auto raised = std::ranges::find_if(
            baseLadder, [](const ApplePricePoint& point) { return std::abs(point.customerPrice - 1.49) < 1e-6; });
        ASSERT_NE(raised, baseLadder.end());
        editor->basePriceSection()->select()->choose(QVariant(QString::fromStdString(raised->id)));
        ASSERT_TRUE(waitUntil([editor] {
            const StandardTerritoryRow* us = editorRow(*editor, "USA");
            return us != nullptr && us->appleCell && us->appleCell->newPrice == 1.49;
        }));

        sheet = openReview(*app_, *editor);
        ASSERT_NE(sheet, nullptr);
        PricingReviewSheet* shown = sheet;
        ASSERT_TRUE(waitUntil([shown] { return !shown->controller().model().set().rows.empty(); }));
        if (sheet->controller().model().anyBlocking()) {
            QPushButton* keep = fixButton(*sheet, LocalizationKeys::featureUxReviewKeepCurrentPrices);
            ASSERT_NE(keep, nullptr) << bannerTexts(*sheet).toStdString();
            keep->click();
            ASSERT_TRUE(waitUntil([shown] {
                return !shown->controller().fixing() && !shown->controller().model().anyBlocking()
                    && shown->controller().canApply();
            }));
        }
    }

    // Gives the tokens their new base price, leaves out of the review the territories `leaveOut`
    // picks from the first review, applies it and compares the store, the review and the history.
    void writeANewTokensBaseAndCompare(const QString& step,
                                       const std::function<std::vector<std::string>(const PricingChangeSet&)>& leaveOut)
    {
        PricingEntity tokens;
        PricingEditorScreen* editor = nullptr;
        PricingReviewSheet* sheet = nullptr;
        ASSERT_NO_FATAL_FAILURE(reviewANewTokensBase(step, tokens, editor, sheet));
        // What the review promises for each territory from the start day: its new price where it
        // is written, else the price it shows now; one left out, the price the store holds.
        std::map<std::string, double> promised;
        const std::vector<std::string> leftOut = leaveOut(sheet->controller().model().set());
        for (const PricingChangeRow& row : sheet->controller().model().set().rows) {
            if (std::ranges::find(leftOut, row.iso3Code) != leftOut.end()) {
                ASSERT_TRUE(row.oldPrice.has_value()) << row.iso3Code;
                promised[row.iso3Code] = *row.oldPrice;
            }
        }
        ASSERT_EQ(promised.size(), leftOut.size());
        if (!leftOut.empty()) {
            const int shown = sheet->controller().revision();
            waitFor(
                sheet->controller().makeFix(ReviewFix{.kind = ReviewFixKind::leaveOutRegions, .territories = leftOut}));
            ASSERT_TRUE(waitUntil([sheet, shown] {
                return !sheet->controller().fixing() && sheet->controller().revision() > shown
                    && sheet->controller().canApply();
            }));
            EXPECT_EQ(sheet->controller().model().listCounts().leftOut, static_cast<int>(leftOut.size()));
        }
        const PricingChangeSet shown = sheet->controller().model().set();
        ASSERT_EQ(shown.rows.size() + leftOut.size(), 175U);
        int kept = 0;
        for (const PricingChangeRow& row : shown.rows) {
            const bool written = row.status == PricingChangeRowStatus::ready;
            ASSERT_TRUE(written ? row.newPrice.has_value() : row.oldPrice.has_value()) << row.iso3Code;
            promised[row.iso3Code] = written ? *row.newPrice : *row.oldPrice;
            kept += written ? 0 : 1;
        }
        ASSERT_GT(kept, 0) << "no territory was kept or skipped";
        ASSERT_EQ(promised.size(), 175U);
        // Every territory but the base follows it in the seed: each one kept or left out is kept
        // as a fixed price.
        const int fixed = kept + static_cast<int>(leftOut.size());
        EXPECT_EQ(sheet->controller().model().fixedPriceCount(), fixed);
        // A fix builds the sheet's lines anew: the new ones show a turn later, those they replace
        // are hidden and go later still.
        settleE2e();
        const QList<QLabel*> lines = sheet->findChildren<QLabel*>(QStringLiteral("reviewFixedPrices"));
        const auto shownLine
            = std::ranges::find_if(lines, [sheet](const QLabel* line) { return line->isVisibleTo(sheet); });
        ASSERT_NE(shownLine, lines.end());
        const QLabel* fixedLine = *shownLine;
        EXPECT_EQ(fixedLine->text(),
                  localization_->tr(LocalizationKeys::featureUxReviewBaseFollowersFixed,
                                    {{"count", QString::number(fixed)}}));
        screenshot(prefix_ + step + "-02-review");

        ASSERT_TRUE(apply(*sheet, *editor, tokens, step + "-03"));

        std::optional<AuditLogEntry> entry;
        ASSERT_TRUE(waitUntil([&] { return (entry = recordedWrite(scope_->auditLogProvider())).has_value(); }));
        std::vector<AppleUpcomingPriceChange> upcoming;
        ASSERT_NO_FATAL_FAILURE(expectEveryTerritoryAsPromised(tokens, promised, *entry, upcoming));
        // The counts: every territory the store holds a later price for.
        ASSERT_TRUE(waitUntil([editor] { return editor->controller().view().scheduledTerritoryCount == 175; }));
        screenshot(prefix_ + step + "-04-scheduled");
        const std::string key = pricingEntityKey(tokens);
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<UpcomingChangeSummary> summaries
                = scope_->databaseProvider().loadUpcomingChangeSummaries(DateTime::fromMillisecondsSinceEpoch(0));
            return std::ranges::any_of(summaries, [&](const UpcomingChangeSummary& summary) {
                return summary.entityKey == key && summary.changeCount == scheduledPriceCount(upcoming);
            });
        }));
        EXPECT_EQ(scheduledPriceCount(upcoming), 175);
    }
};

TEST_F(EveryStorefront, ANewUserPricesEveryStorefrontOfBothStoresAndReadsTheWrittenPricesBack)
{
    // A fresh profile whose data folder will hold the price points read from the account.
    ladderFolder_ = std::filesystem::path(data_.filePath("ladders").toStdString());
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    screenshot("every-storefront-01-started");
    EXPECT_TRUE(scope_->pricePointLaddersProvider().status().onlyUnitedStates);
    ASSERT_NO_FATAL_FAILURE(saveBothAccountsThroughTheForms());

    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        const RefreshStatus status
            = waitFor(scope_->pricingEntitiesProvider().refresh(platform), std::chrono::seconds(60));
        ASSERT_TRUE(status.success) << name(platform);
    }

    ASSERT_NO_FATAL_FAILURE(priceAppStoreProductEverywhere(
        product(StorePlatform::apple, "com.example.trailnote.pro.yearly"), QStringLiteral("subscription"), 170));
    ASSERT_NO_FATAL_FAILURE(priceAppStoreProductEverywhere(product(StorePlatform::apple, "com.example.trailnote.maps"),
                                                           QStringLiteral("in-app-purchase"), 169));

    // A Google Play base plan: what cannot be priced is left out, the rest written and read back.
    const PricingEntity plan = product(StorePlatform::google, "pro", "monthly");
    PricingEditorScreen* editor = corrected(plan, QStringLiteral("base-plan-01"));
    ASSERT_NE(editor, nullptr);
    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->controller().model().set().rows.empty(); }));
    EXPECT_GE(sheet->controller().model().summary().ready, 150);
    screenshot("every-storefront-base-plan-02-review");
    const std::set<std::string> blocked
        = territoriesOf(sheet->controller().model().set(), PricingChangeRowStatus::blocked);
    // Each finding that a region left out settles offers the button; one press per finding.
    bool leftOut = false;
    for (int finding = 0; finding < 4 && sheet->controller().model().anyBlocking(); ++finding) {
        QPushButton* leaveOut = fixButton(*sheet, LocalizationKeys::featureUxReviewLeaveOutRegions);
        ASSERT_NE(leaveOut, nullptr) << bannerTexts(*sheet).toStdString();
        const int shown = sheet->controller().revision();
        leaveOut->click();
        ASSERT_TRUE(waitUntil(
            [sheet, shown] { return !sheet->controller().fixing() && sheet->controller().revision() > shown; }));
        leftOut = true;
    }
    ASSERT_TRUE(sheet->controller().canApply());
    for (const PricingChangeRow& row : sheet->controller().model().set().rows) {
        EXPECT_FALSE(blocked.contains(row.iso3Code)) << row.iso3Code << " was to be left out";
    }
    if (leftOut) {
        screenshot("every-storefront-base-plan-03-left-out");
    }
    const std::optional<PricingChangeSet> reviewed = apply(*sheet, *editor, plan, QStringLiteral("base-plan-04"));
    ASSERT_TRUE(reviewed);
    std::map<std::string, double> current;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(plan), std::chrono::seconds(60))) {
        current[price.territoryCode] = price.amount;
    }
    int written = 0;
    for (const PricingChangeRow& row : reviewed->rows) {
        if (row.status != PricingChangeRowStatus::ready) {
            continue;
        }
        ++written;
        const std::string region = row.countryCode;
        ASSERT_TRUE(current.contains(region)) << region;
        EXPECT_NEAR(current.at(region), row.newPrice.value_or(-1), 0.005) << region;
    }
    EXPECT_GE(written, 150);
}

// Offline Maps priced in every storefront it can be, then every scheduled price reverted from the
// editor's card: the store keeps none of them, and the history keeps one entry of the revert with
// a line per territory asked for, each going back to the price the store holds now; the card says
// as much.
TEST_F(EveryStorefront, AnInAppPurchaseRevertOfEveryScheduledPriceIsRecordedLinePerTerritory)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheAppStoreAccountsLadders());
    const PricingEntity maps = product(StorePlatform::apple, "com.example.trailnote.maps");
    ASSERT_NO_FATAL_FAILURE(priceAppStoreProductEverywhere(maps, QStringLiteral("revert-in-app-purchase"), 169));
    // The apply's card has had its time.
    screenshot(prefix_ + "revert-in-app-purchase-05-before");

    PricingEditorScreen* editor = openEditor(maps);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([editor] { return editor->controller().view().scheduledChangeCount > 0; }));
    std::map<std::string, double> scheduled;
    for (const AppleUpcomingPriceChange& change : editor->controller().scheduledChanges()) {
        scheduled[change.territoryCode] = change.newPrice;
    }
    ASSERT_GE(scheduled.size(), 169U);
    std::set<QString> chosen;
    for (const auto& [territory, price] : scheduled) {
        chosen.insert(QString::fromStdString(territory));
    }
    // The editor refreshes its prices in place: at every change it heard on the way it showed its
    // page with the product's title and its rows, never the loading skeleton or the generic title.
    const auto* title = editor->findChild<QLabel*>(QStringLiteral("pageHeaderTitle"));
    ASSERT_NE(title, nullptr);
    const QString titleBefore = title->text();
    QStringList leftInPlace;
    const QMetaObject::Connection watching
        = QObject::connect(&editor->controller(), &PricingEditorController::changed, editor, [&] {
              const PricingEditorView& view = editor->controller().view();
              if (view.page != PricingEditorPage::editor || editor->shown() != PricingEditorScreen::Shown::editor) {
                  leftInPlace << QStringLiteral("the loading page");
              }
              if (title->text() != titleBefore) {
                  leftInPlace << QStringLiteral("the title \"%1\"").arg(title->text());
              }
              if (view.territoryList.rows.empty()) {
                  leftInPlace << QStringLiteral("no rows");
              }
          });
    RevertTerritoriesDialog* dialog = chooseRevertTerritories(*editor, chosen);
    ASSERT_NE(dialog, nullptr);
    dialog->revertButton()->click();
    ASSERT_TRUE(waitShowingTheOverlay(*editor, prefix_ + "revert-in-app-purchase-06-overlay", [&] {
                    return endedPriceWrite(progress_, maps).has_value();
                }).ended);
    const ProgressState card = *endedPriceWrite(progress_, maps);
    ASSERT_TRUE(waitUntil([editor] { return editor->controller().view().scheduledChangeCount == 0; },
                          std::chrono::seconds(60)));
    settleE2e();
    QObject::disconnect(watching);
    EXPECT_TRUE(leftInPlace.isEmpty()) << "the revert showed " << leftInPlace.join(u", ").toStdString();
    EXPECT_EQ(title->text(), titleBefore);
    screenshot(prefix_ + "revert-in-app-purchase-07-reverted");

    // The store: nothing scheduled any more, each territory at the price it held before.
    EXPECT_TRUE(
        waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(maps), std::chrono::seconds(60)).empty());
    std::map<std::string, double> held;
    for (const StorePrice& price :
         waitFor(scope_->appleClientProvider().fetchCurrentPrices(maps), std::chrono::seconds(60))) {
        held[price.territoryCode] = price.amount;
    }
    // The card: its finished words, from the lines below.
    EXPECT_TRUE(card.success);
    EXPECT_EQ(card.name, isolatedValue(maps.name));
    EXPECT_EQ(card.completionMessage.value_or(""), "Reverted " + std::to_string(scheduled.size()) + " territories");
    // The history: the revert's entry, a written line per territory, from the scheduled price back
    // to the one the store holds.
    const std::vector<AuditLogEntry> entries = scope_->databaseProvider().loadAuditLogs(10, 0);
    ASSERT_EQ(entries.size(), 2U);
    std::map<std::string, std::pair<double, double>> expected;
    for (const auto& [territory, price] : scheduled) {
        ASSERT_TRUE(held.contains(territory)) << territory;
        expected[territory] = {price, held.at(territory)};
    }
    expectPutBack(entries[0], AuditEntryKind::revert, expected);
}

// Kettlebell Coach's 100 Coach Tokens sells everywhere but the United States at the automatic
// prices its US base price of $0.99 derives. A new base of $1.49 priced by purchasing power: the
// review shows the territories without a value kept at their prices and those whose price comes
// out the same skipped. App Store Connect replaces the whole schedule and derives every territory
// without a manual price from the new base, so the write keeps each of those at the price the
// review shows as a fixed price, and the review says how many. From the start day the store, the
// review and the history agree in all 175 territories, and the editor and the dashboard count
// every territory the store holds a later price for.
TEST_F(EveryStorefront, ANewBasePriceOfAnInAppPurchaseLeavesEveryTerritoryAtThePriceTheReviewShowed)
{
    writeANewTokensBaseAndCompare(QStringLiteral("new-base"),
                                  [](const PricingChangeSet&) { return std::vector<std::string>{}; });
}

// The user leaves three territories that follow the base out of the change: two whose prices the
// review would change and one it skips. Left out, they still follow the base at the store, so the
// write fixes them at the prices they hold, as the review shows them.
TEST_F(EveryStorefront, TerritoriesLeftOutOfANewBasePriceKeepThePricesTheStoreHolds)
{
    writeANewTokensBaseAndCompare(QStringLiteral("new-base-left-out"), [](const PricingChangeSet& set) {
        std::vector<std::string> chosen;
        int ready = 0;
        bool skipped = false;
        for (const PricingChangeRow& row : set.rows) {
            if (row.iso3Code == "USA") {
                continue;
            }
            if (row.status == PricingChangeRowStatus::ready && ready < 2) {
                ++ready;
                chosen.push_back(row.iso3Code);
            } else if (row.status == PricingChangeRowStatus::unchanged && !skipped) {
                skipped = true;
                chosen.push_back(row.iso3Code);
            }
        }
        EXPECT_EQ(chosen.size(), 3U);
        return chosen;
    });
}

// The review of the tokens' new base price keeps a territory that follows the base at its price.
// Before Apply, someone gives that territory a manual price of its own at the store: sent as
// reviewed, the write would overwrite it. Nothing is sent; the card says the store's prices changed
// since the review, the history records every line as not sent with that reason, and the store
// keeps what it held.
TEST_F(EveryStorefront, ANewBasePriceIsNotSentWhenTheTerritoriesFollowingTheBaseChangedSinceTheReview)
{
    PricingEntity tokens;
    PricingEditorScreen* editor = nullptr;
    PricingReviewSheet* sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(reviewANewTokensBase(QStringLiteral("new-base-changed"), tokens, editor, sheet));
    const PricingChangeSet shown = sheet->controller().model().set();
    const auto kept = std::ranges::find_if(shown.rows, [](const PricingChangeRow& row) {
        return row.iso3Code != "USA" && row.status != PricingChangeRowStatus::ready && row.oldPrice.has_value();
    });
    ASSERT_NE(kept, shown.rows.end());
    ASSERT_GT(sheet->controller().model().fixedPriceCount(), 0);

    // Another hand gives it a manual price two points up, from now on.
    const std::vector<AppleTerritory>& ladders = scope_->assetRepositoryProvider().loadAppleTerritoriesFor(tokens.type);
    const auto territory = std::ranges::find(ladders, kept->iso3Code, &AppleTerritory::countryCode);
    ASSERT_NE(territory, ladders.end());
    const auto above = std::ranges::find_if(
        territory->points, [&](const ApplePricePoint& point) { return point.customerPrice > *kept->oldPrice + 1e-6; });
    ASSERT_NE(above, territory->points.end());
    const TerritoryPricing manual{.countryCode = kept->countryCode,
                                  .iso3Code = kept->iso3Code,
                                  .currencyCode = kept->currencyCode,
                                  .oldPricePoint = ApplePricePoint{.id = "store", .customerPrice = *kept->oldPrice},
                                  .newPricePoint = *above};
    (void)waitFor(
        scope_->appleClientProvider().updatePrices(tokens, {}, false, {manual}, scope_->clock().now().toUtc()),
        std::chrono::seconds(60));
    const std::vector<AppleUpcomingPriceChange> before
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(tokens), std::chrono::seconds(60));

    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return endedWrite(tokens).has_value(); }, std::chrono::seconds(120)));
    const ProgressState card = *endedWrite(tokens);
    EXPECT_FALSE(card.success);
    const QString changed = localization_->trKey(QStringLiteral("errors.schedule_changed"));
    const QString closing = QString::fromStdString(card.completionMessage.value_or(""));
    EXPECT_TRUE(closing.contains(changed)) << closing.toStdString();
    settleE2e();
    screenshot(prefix_ + "new-base-changed-02-not-sent");

    // The store: as it was before Apply, the other hand's price included.
    const std::vector<AppleUpcomingPriceChange> after
        = waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(tokens), std::chrono::seconds(60));
    EXPECT_EQ(after, before);
    const std::vector<StorePrice> now
        = waitFor(scope_->appleClientProvider().fetchCurrentPrices(tokens), std::chrono::seconds(60));
    const auto usa = std::ranges::find(now, std::string("USA"), &StorePrice::territoryCode);
    ASSERT_NE(usa, now.end());
    EXPECT_NEAR(usa->amount, 0.99, 1e-6);
    // The history: every line not sent, with the reason.
    std::optional<AuditLogEntry> entry;
    ASSERT_TRUE(waitUntil([&] { return (entry = recordedWrite(scope_->auditLogProvider())).has_value(); }));
    ASSERT_FALSE(entry->changes.empty());
    for (const AuditLogChange& line : entry->changes) {
        EXPECT_EQ(line.outcome.state, WriteLineState::notAttempted) << line.countryCode;
        EXPECT_EQ(line.outcome.reasonCode, std::optional<std::string>("schedule_changed")) << line.countryCode;
    }
}

// The same new base price of $1.49 from a CSV template in the bulk workspace: the preview lists a
// row for every territory, those that follow the base at their current prices as fixed prices, and
// says how many in the review's words. After Apply the store, the preview and the history agree
// territory by territory.
TEST_F(EveryStorefront, ABulkTemplateGivingAnInAppPurchaseANewBasePriceLeavesEveryTerritoryAsPreviewed)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheAppStoreAccountsLadders());
    const PricingEntity tokens = product(StorePlatform::apple, "com.example.kettlebell.tokens");
    HomeShell* shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = app_->findChild<HomeShell*>()) != nullptr; }));
    shell->select(indexOf(HomeTab::workflows));
    auto* screen = shell->tabPage(HomeTab::workflows)->findChild<BulkPricingScreen*>();
    ASSERT_NE(screen, nullptr);
    BulkPricingScreenController& controller = screen->controller();
    ASSERT_TRUE(waitUntil([&] { return controller.catalogue().hasData() && !controller.isBusy(); }));
    ASSERT_EQ(controller.platform(), StorePlatform::apple);

    // The template as the export writes it, the new US base price filled in.
    const std::string csv = BulkPricingTemplateService().buildCsv(
        {BulkPricingTemplateProduct{.catalogEntry = AppCatalogEntry{.metadata = AppMetadata{.appId = tokens.appId()}},
                                    .entity = tokens,
                                    .newUsBasePrice = 1.49,
                                    .strategyKey = "ppp"}});
    filePicker_->queueFile("tokens.csv", csv);
    screen->header()->importButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return !filePicker_->requests.empty() && controller.preview() != nullptr && !controller.isBusy(); },
        std::chrono::seconds(60)));
    ASSERT_EQ(controller.preview()->items.size(), 1U);
    const BulkPricingPreviewItem item = controller.preview()->items.front();
    ASSERT_EQ(item.status, BulkPricingPreviewStatus::ready) << item.message.value_or("");
    ASSERT_NEAR(item.usedUsBasePrice.value_or(0), 1.49, 1e-6);
    // What the preview promises for each territory from the start day: each row's new price.
    std::map<std::string, double> previewed;
    for (const TerritoryPricing& row : item.rows) {
        ASSERT_TRUE(row.newPricePoint.has_value()) << row.iso3Code;
        EXPECT_TRUE(previewed.emplace(row.iso3Code, row.newPricePoint->customerPrice).second) << row.iso3Code;
    }
    ASSERT_EQ(previewed.size(), 175U);
    const int fixed = item.fixedPriceCount();
    ASSERT_GT(fixed, 0) << "no territory keeps its price";
    PreviewPanel* panel = screen->previewPanel();
    ASSERT_EQ(panel->rows().size(), 1U);
    const auto* fixedLine = panel->rows().front()->findChild<QLabel*>(QStringLiteral("bulk-preview-fixed-prices"));
    ASSERT_NE(fixedLine, nullptr);
    EXPECT_EQ(
        fixedLine->text(),
        localization_->tr(LocalizationKeys::featureUxReviewBaseFollowersFixed, {{"count", QString::number(fixed)}}));
    // The rows show a few per turn: the product's row is laid out once they have.
    settleE2e();
    screen->scrollArea()->ensureWidgetVisible(panel->rows().front());
    screenshot(prefix_ + "bulk-new-base-01-preview");

    AppOverlayAnswers::answerNextConfirm(true);
    panel->applyButton()->click();
    std::optional<AuditLogEntry> entry;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<AuditLogEntry> entries = scope_->databaseProvider().loadAuditLogs(10);
            if (!entries.empty() && entries.front().status == AuditEntryStatus::done) {
                entry = entries.front();
            }
            return entry.has_value() && !controller.isBusy();
        },
        std::chrono::seconds(120)));
    AppOverlayAnswers::reset();
    screenshot(prefix_ + "bulk-new-base-02-applied");

    // The store and the history agree with the preview, territory by territory.
    std::vector<AppleUpcomingPriceChange> upcoming;
    ASSERT_NO_FATAL_FAILURE(expectEveryTerritoryAsPromised(tokens, previewed, *entry, upcoming));
}

// A developer who publishes on Google Play only: a fresh profile, no App Store account, so the
// App Store price points are the shipped United States ones; every Google region is priced anyway.
class GooglePlayOnly : public EveryStorefront {
protected:
    GooglePlayOnly() { prefix_ = QStringLiteral("google-only-"); }

    // The store's current prices of the product, by region.
    std::map<std::string, StorePrice> pricesOf(const PricingEntity& entity)
    {
        std::map<std::string, StorePrice> byRegion;
        for (const StorePrice& price :
             waitFor(scope_->googleClientProvider().fetchCurrentPrices(entity), std::chrono::seconds(60))) {
            byRegion[price.territoryCode] = price;
        }
        return byRegion;
    }

    // The Google Play account saved through the connections page, its tab chosen with the mouse
    // while the App Store form (with the key box the page can drag) is open.
    void connectThroughTheForm()
    {
        const ScreenContext& context = pageContext();
        QCoro::Task<QVariant> opened = pushRoute(context, kConnectionsRoute);
        const QPointer<ConnectionsScreen> screen = app_->findChild<ConnectionsScreen*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(dynamic_cast<AppleConnectionForm*>(screen->form()), nullptr);
        screenshot("google-only-02-connections");
        auto* google = screen->findChild<QAbstractButton*>(QStringLiteral("connections-tab-google"));
        ASSERT_NE(google, nullptr);
        QTest::mouseClick(google, Qt::LeftButton, {}, google->rect().center());
        ASSERT_TRUE(waitUntil([&] { return screen && screen->selectedTab() == 1; }));
        ASSERT_NE(dynamic_cast<GoogleConnectionForm*>(screen->form()), nullptr);
        std::string serviceAccount;
        ASSERT_FALSE(submitGoogleForm(*screen, serviceAccount).id.empty());
        screenshot("google-only-03-account-saved");
        app_->navigator().pop();
        (void)waitFor(std::move(opened));
    }

    // With Google Play alone connected, the pages that offer both stores open on it: the
    // connections asked for no tab, and the apps list.
    void pagesOpenOnGooglePlay()
    {
        QCoro::Task<QVariant> reopened = pushRoute(pageContext(), kConnectionsRoute);
        const QPointer<ConnectionsScreen> screen = qobject_cast<ConnectionsScreen*>(app_->navigator().currentPage());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitUntil([&] { return screen && screen->selectedTab() == 1; }));
        ASSERT_NE(dynamic_cast<GoogleConnectionForm*>(screen->form()), nullptr);
        screenshot("google-only-03-connections-reopened");
        app_->navigator().pop();
        (void)waitFor(std::move(reopened));
        scope_->homeTabProvider().set(HomeTab::apps);
        auto* apps = app_->findChild<AppListScreen*>();
        ASSERT_NE(apps, nullptr);
        ASSERT_TRUE(waitUntil([apps] { return apps->controller().platform() == StorePlatform::google; }));
        screenshot("google-only-03-apps");
        scope_->homeTabProvider().set(HomeTab::home);
    }

    // The settings name Google Play, the one store connected, as the default platform and offer
    // no App Store; what was stored stays stored.
    void settingsNameGooglePlayTheDefaultPlatform()
    {
        SettingsScreen* settings = settingsTab();
        ASSERT_NE(settings, nullptr);
        auto* platform = settings->findChild<SettingsSelect*>(QStringLiteral("settings-default-platform"));
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(platform->value().toString(), QStringLiteral("google"));
        EXPECT_EQ(platform->count(), 1);
        EXPECT_FALSE(platform->isEnabled());
        settings->scrollToCategory(1);
        settleE2e();
        screenshot("google-only-03-settings");
        EXPECT_EQ(preferencesService_.defaultPlatform(), "apple");
        scope_->homeTabProvider().set(HomeTab::home);
        settleE2e();
    }
};

TEST_F(GooglePlayOnly, EveryRegionIsPricedReviewedWrittenAndReadBackWithoutAnAppStoreAccount)
{
    ASSERT_NO_FATAL_FAILURE(buildApplication());
    screenshot("google-only-01-started");
    EXPECT_TRUE(scope_->pricePointLaddersProvider().status().onlyUnitedStates);
    ASSERT_NO_FATAL_FAILURE(connectThroughTheForm());
    const RefreshStatus status
        = waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60));
    ASSERT_TRUE(status.success);
    EXPECT_TRUE(scope_->pricePointLaddersProvider().status().onlyUnitedStates);
    ASSERT_NO_FATAL_FAILURE(pagesOpenOnGooglePlay());
    ASSERT_NO_FATAL_FAILURE(settingsNameGooglePlayTheDefaultPlatform());

    // The monthly base plan with PPP: its strategy counts Google's regions, not the one App Store
    // storefront whose points are known.
    const PricingEntity plan = product(StorePlatform::google, "pro", "monthly");
    const std::map<std::string, StorePrice> seeded = pricesOf(plan);
    ASSERT_GE(seeded.size(), 170U);
    PricingEditorScreen* editor = corrected(plan, QStringLiteral("04-base-plan"));
    ASSERT_NE(editor, nullptr);
    const AsyncValue<StrategyCoverageSnapshot>* coverage = editor->controller().coverage();
    ASSERT_TRUE(coverage != nullptr && coverage->hasData());
    EXPECT_GE(coverage->dataOrNull()->countsByKey.at("ppp"), 170);
    // No App Store reason on a Google page.
    auto* pricePoints = editor->findChild<QWidget*>(QStringLiteral("pricePointsBanner"));
    EXPECT_TRUE(pricePoints == nullptr || !pricePoints->isVisible());

    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->controller().model().set().rows.empty(); }));
    EXPECT_GE(sheet->controller().model().summary().ready, 170);
    // The regions the index has no value for are named in words.
    const std::set<std::string> blocked
        = territoriesOf(sheet->controller().model().set(), PricingChangeRowStatus::blocked);
    EXPECT_EQ(blocked, (std::set<std::string>{"AIA", "MSR", "TWN", "VGB"}));
    const QString banners = bannerTexts(*sheet);
    for (const char* name : {"Anguilla", "British Virgin Islands", "Montserrat"}) {
        EXPECT_TRUE(banners.contains(QString::fromUtf8(name))) << name << " in " << banners.toStdString();
    }
    for (const char* code : {"missingTerritoryMapping", "ppp_index_missing", "AIA"}) {
        EXPECT_FALSE(drawnTexts(*sheet).contains(QString::fromUtf8(code))) << code;
    }
    // Google Play's words: no territories, tiers or ladders, and no day the prices take effect, as
    // Google Play applies them at once.
    for (const QString& text : test::shownTexts(*sheet)) {
        for (const char* apple : {"territor", "tier", "ladder", "effective date", "price point"}) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(apple), Qt::CaseInsensitive)) << text.toStdString();
        }
    }
    screenshot("google-only-05-review");
    QPushButton* keep = fixButton(*sheet, LocalizationKeys::featureUxReviewKeepCurrentPrices);
    QPushButton* leave = fixButton(*sheet, LocalizationKeys::featureUxReviewLeaveOutRegions);
    ASSERT_TRUE(keep != nullptr || leave != nullptr) << banners.toStdString();
    (keep != nullptr ? keep : leave)->click();
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->controller().fixing() && sheet->controller().canApply(); }));
    screenshot("google-only-06-settled");
    const std::optional<PricingChangeSet> reviewed = apply(*sheet, *editor, plan, QStringLiteral("07-base-plan"));
    ASSERT_TRUE(reviewed);
    const std::map<std::string, StorePrice> written = pricesOf(plan);
    int changed = 0;
    for (const PricingChangeRow& row : reviewed->rows) {
        const auto stored = written.find(row.countryCode);
        ASSERT_NE(stored, written.end()) << row.countryCode;
        if (row.status != PricingChangeRowStatus::ready) {
            EXPECT_DOUBLE_EQ(stored->second.amount, seeded.at(row.countryCode).amount) << row.countryCode;
            continue;
        }
        ++changed;
        EXPECT_EQ(stored->second.currencyCode, row.currencyCode) << row.countryCode;
        EXPECT_NEAR(stored->second.amount, row.newPrice.value_or(-1), 1e-9) << row.countryCode;
    }
    EXPECT_GE(changed, 170);
    app_->navigator().pop();
    test::runOneTurn();

    // A one-time product: Japan's price typed into the Google price dialog, reviewed and written.
    const PricingEntity maps = product(StorePlatform::google, "offline_maps");
    PricingEditorScreen* mapsEditor = openEditor(maps);
    ASSERT_NE(mapsEditor, nullptr);
    mapsEditor->activateRow(QStringLiteral("JPN"), TerritoryRowPart::priceCell);
    GooglePriceDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = app_->findChild<GooglePriceDialog*>()) != nullptr; }));
    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), QStringLiteral("1500"));
    screenshot("google-only-08-price-dialog");
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const StandardTerritoryRow* japan = editorRow(*mapsEditor, "JPN");
        const auto cell = mapsEditor->controller().view().territoryList.googleCells.find("JPN");
        return japan != nullptr && cell != mapsEditor->controller().view().territoryList.googleCells.end()
            && cell->second.typedPrice == 1500.0;
    }));
    PricingReviewSheet* mapsSheet = openReview(*app_, *mapsEditor);
    ASSERT_NE(mapsSheet, nullptr);
    ASSERT_TRUE(waitUntil([mapsSheet] { return !mapsSheet->controller().model().set().rows.empty(); }));
    screenshot("google-only-09-one-time-review");
    ASSERT_TRUE(apply(*mapsSheet, *mapsEditor, maps, QStringLiteral("10-one-time")));
    const std::map<std::string, StorePrice> mapsWritten = pricesOf(maps);
    EXPECT_EQ(mapsWritten.at("JP"), (StorePrice{.territoryCode = "JP", .currencyCode = "JPY", .amount = 1500.0}));
    app_->navigator().pop();
    test::runOneTurn();

    // Bulk pricing of two products, applied and reverted.
    BulkPricingScreen* bulk = bulkTab();
    ASSERT_NE(bulk, nullptr);
    ASSERT_NO_FATAL_FAILURE(listEveryGoogleProduct(*bulk));
    BulkPricingScreenController& controller = bulk->controller();
    // Each product's current US price is the store's, not "-".
    ASSERT_TRUE(waitUntil([&] { return controller.storeUsPrices().size() == controller.rows().size(); },
                          std::chrono::seconds(60)));
    const ProductTableModel& table = bulk->pricingPanel()->table()->model();
    for (int row = 0; row < table.rowCount(); ++row) {
        const PricingEntity& entity = table.row(row).entity;
        const StorePrice us = pricesOf(entity).at("US");
        ASSERT_EQ(us.currencyCode, "USD") << entity.id;
        EXPECT_EQ(table.index(row, ProductTableModel::currentUs).data().toString(), formatCurrency("USD", us.amount))
            << entity.id;
    }
    bulk->scrollArea()->verticalScrollBar()->setValue(bulk->pricingPanel()->y());
    screenshot("google-only-10b-bulk-current-us-prices");
    const std::map<std::string, QString> typed{{"yearly", QStringLiteral("49.99")},
                                               {"offline_maps", QStringLiteral("3.99")}};
    const std::map<std::string, PricingEntity> bulkProducts = typeBulkPrices(*bulk, typed);
    ASSERT_EQ(bulkProducts.size(), 2U);
    std::map<std::string, std::map<std::string, StorePrice>> before;
    for (const auto& [key, entity] : bulkProducts) {
        before[key] = pricesOf(entity);
    }
    bulk->previewButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return controller.preview() != nullptr && !controller.isBusy(); }, std::chrono::seconds(60)));
    ASSERT_EQ(controller.preview()->changedProductCount(), 2);
    std::map<std::string, std::vector<TerritoryPricing>> previewed;
    for (const BulkPricingPreviewItem& item : controller.preview()->items) {
        ASSERT_TRUE(item.entity);
        EXPECT_GE(item.rows.size(), 170U) << item.entity->id;
        previewed[item.entity->id] = item.rows;
    }
    bulk->scrollArea()->verticalScrollBar()->setValue(bulk->previewSlot()->y());
    screenshot("google-only-11-bulk-preview");
    AppOverlayAnswers::answerNextConfirm(true);
    bulk->previewPanel()->applyButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return scope_->databaseProvider().loadAuditLogs(10).size() == 4U; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(bulkResultsShown(*bulk));
    screenshot("google-only-12-bulk-applied");
    for (const auto& [key, entity] : bulkProducts) {
        const std::map<std::string, StorePrice> applied = pricesOf(entity);
        int same = 0;
        for (const TerritoryPricing& row : previewed.at(entity.id)) {
            const auto stored = applied.find(row.countryCode);
            ASSERT_NE(stored, applied.end()) << key << " " << row.countryCode;
            if (row.newPricePoint && std::abs(stored->second.amount - row.newPricePoint->customerPrice) < 1e-9) {
                ++same;
            }
        }
        EXPECT_GE(same, 170) << key;
    }

    const auto revertible = std::ranges::find_if(controller.preview()->items, [&](const BulkPricingPreviewItem& item) {
        return item.entity && item.entity->id == bulkProducts.at("offline_maps").id;
    });
    ASSERT_NE(revertible, controller.preview()->items.end());
    ASSERT_TRUE(controller.canRevertItem(*revertible));
    AppOverlayAnswers::answerNextConfirm(true);
    spawn(bulk, controller.revertPreviewItem(*revertible), "e2e");
    ASSERT_TRUE(
        waitUntil([&] { return scope_->databaseProvider().loadAuditLogs(10).size() == 5U; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }));
    const std::map<std::string, StorePrice> reverted = pricesOf(bulkProducts.at("offline_maps"));
    for (const auto& [region, price] : before.at("offline_maps")) {
        EXPECT_DOUBLE_EQ(reverted.at(region).amount, price.amount) << region;
    }
    screenshot("google-only-13-bulk-reverted");
    AppOverlayAnswers::reset();
}

// No write without its record: with the data folder's disk full, the change-history entry cannot
// be stored before the first request would leave, so none leaves. The store holds what it held,
// the history holds nothing, and the card says the disk is full.
TEST_F(StoreSimulatorEndToEndTest, AWriteOnAFullDiskSendsNothingAndSaysTheDiskIsFull)
{
    test::FailingDiskVfs disk;
    databaseVfs_ = test::FailingDiskVfs::name();
    QStringList options;
    const QString record = simulatorRecord(options);
    ASSERT_NO_FATAL_FAILURE(buildApplication(options, true));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ApplePricePoint france;
    ASSERT_NO_FATAL_FAILURE(openYearlyWithFranceOverridden(product, editor, france));
    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    settleE2e();
    const qint64 beforeApply = QFileInfo(record).size();

    disk.setMode(test::FailingDiskVfs::Mode::full);
    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return endedPriceWrite(progress_, product).has_value() && !editor->controller().view().isBusy; },
        std::chrono::seconds(90)));
    const ProgressState ended = *endedPriceWrite(progress_, product);
    screenshot("pricing-review-06-disk-full");
    disk.setMode(test::FailingDiskVfs::Mode::normal);

    EXPECT_FALSE(ended.success);
    const QString diskFull = localization_->trKey(QStringLiteral("errors.disk_full"));
    EXPECT_TRUE(QString::fromStdString(ended.completionMessage.value_or("")).contains(diskFull))
        << ended.completionMessage.value_or("");
    EXPECT_EQ(recordedWrites(record, beforeApply), std::vector<std::string>{});
    EXPECT_TRUE(
        waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(30)).empty());
    EXPECT_TRUE(scope_->databaseProvider().loadAuditLogs(10, 0).empty());
}

// A bulk preview belongs to its store: built for the App Store, it goes when the Apps page switches
// to Google Play, and Apply on the Google Play tab sends nothing of the App Store's.
TEST_F(StoreSimulatorEndToEndTest, AStoreSwitchedOnTheAppsPageLeavesTheBulkApplyNothingOfTheOtherStore)
{
    QStringList options;
    const QString record = simulatorRecord(options);
    BulkPricingScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBulkWorkspace(StorePlatform::apple, screen, options));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    ASSERT_TRUE(
        waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60)).success);
    BulkPricingScreenController& controller = screen->controller();
    ASSERT_TRUE(waitUntil([&] { return !controller.apps().empty() && controller.catalogue().hasData(); }));
    screen->exportPanel()->scopeButton(BulkExportScope::allAccounts)->click();
    const auto subscription = std::ranges::find_if(
        controller.rows(), [](const BulkProductRow& row) { return row.entity.type == EntityType::subscription; });
    ASSERT_NE(subscription, controller.rows().end());
    QLineEdit* price = screen->pricingPanel()->table()->priceInput(subscription->key);
    ASSERT_NE(price, nullptr);
    QTest::keyClicks(price, QStringLiteral("12.99"));
    screen->previewButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return controller.preview() != nullptr && !controller.isBusy(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(screen->previewPanel()->applyButton()->isEnabled());
    settleE2e();
    const qint64 beforeSwitch = QFileInfo(record).size();

    scope_->homeTabProvider().set(HomeTab::apps);
    auto* apps = app_->findChild<AppListScreen*>();
    ASSERT_NE(apps, nullptr);
    apps->findChild<QAbstractButton*>(QStringLiteral("apps-tab-google"))->click();
    settleE2e();
    scope_->homeTabProvider().set(HomeTab::workflows);
    settleE2e();
    screenshot("bulk-store-switched-on-apps-page");

    EXPECT_EQ(controller.platform(), StorePlatform::google);
    EXPECT_EQ(controller.preview(), nullptr);
    QPushButton* apply = screen->previewPanel()->applyButton();
    EXPECT_FALSE(apply->isVisibleTo(screen) && apply->isEnabled());
    // Pressed all the same (as a key or a stale click would), Apply has nothing to send.
    AppOverlayAnswers::answerNextConfirm(true);
    apply->click();
    waitFor(controller.applyPreview());
    settleE2e();
    EXPECT_EQ(recordedWrites(record, beforeSwitch), std::vector<std::string>{});
    EXPECT_TRUE(scope_->databaseProvider().loadAuditLogs(10, 0).empty());
    AppOverlayAnswers::reset();
}

// Every Money a recorded write carried, with the write's URL: the bodies of PATCH and POST
// requests the simulator logged from `from` on.
std::vector<std::pair<std::string, Json>> recordedMoney(const QString& path, qint64 from)
{
    std::vector<std::pair<std::string, Json>> found;
    const auto collect = [&found](const std::string& url, const Json& value, const auto& self) -> void {
        if (value.is_object()) {
            if (value.contains("currencyCode") && value.contains("units")) {
                found.emplace_back(url, value);
            }
            for (const auto& [key, member] : value.items()) {
                self(url, member, self);
            }
        } else if (value.is_array()) {
            for (const Json& member : value) {
                self(url, member, self);
            }
        }
    };
    for (const Json& request : recordedRequests(path, from)) {
        if (request.at("method").get<std::string>() != "GET" && request.contains("body")) {
            collect(request.at("url").get<std::string>(), request.at("body"), collect);
        }
    }
    return found;
}

// A bulk template as the page exports it, reduced to its first row of `platform` with
// `price` as its new US base price.
std::string templateWithOnePrice(const std::string& exported, StorePlatform platform, const std::string& price)
{
    const std::optional<std::vector<CsvRecord>> records = splitCsvRecords(exported);
    if (!records || records->size() < 2) {
        return {};
    }
    const CsvRecord& header = records->front();
    const auto column = [&header](std::string_view name) {
        return static_cast<std::size_t>(std::ranges::find(header, name) - header.begin());
    };
    for (std::size_t i = 1; i < records->size(); ++i) {
        CsvRecord row = (*records)[i];
        if (row.size() == header.size() && row[column("platform")] == name(platform)) {
            row[column("new_us_base_price")] = price;
            return csvLine(header) + csvLine(row);
        }
    }
    return {};
}

// No price outside a store's range reaches the store, whichever way it comes: typed into the
// Google Play price dialog, imported with a bulk template of either store, a strategy template's
// factors, or computed from a $10,000 base price and a factor of 100. Each is refused or blocked
// where it comes in, naming the bound, and the simulator's log shows no request carrying it.
TEST_F(StoreSimulatorEndToEndTest, NoPriceOutsideTheStoresRangeReachesTheStoreWhereverItComesIn)
{
    QStringList options;
    const QString record = simulatorRecord(options);
    ASSERT_NO_FATAL_FAILURE(buildApplication(options, true));
    ASSERT_NO_FATAL_FAILURE(saveAppleAccount());
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        ASSERT_TRUE(waitFor(scope_->pricingEntitiesProvider().refresh(platform), std::chrono::seconds(60)).success);
    }
    settleE2e();
    const std::vector<PricingEntity> entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::ranges::find(entities, std::optional<std::string>("monthly"), &PricingEntity::basePlanId);
    ASSERT_NE(monthly, entities.end());

    // The Google Play price dialog: 0.004 rounds to no price; the dialog stays open, names the
    // region currency's smallest amount and the editor keeps no typed price.
    qint64 before = QFileInfo(record).size();
    PricingEditorScreen* editor = openEditor(*monthly);
    ASSERT_NE(editor, nullptr);
    const StandardTerritoryRow* france = editorRow(*editor, "FRA");
    ASSERT_NE(france, nullptr);
    const std::string euros = france->storePrice.currencyCode;
    editor->activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    GooglePriceDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = app_->findChild<GooglePriceDialog*>()) != nullptr; }));
    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), QStringLiteral("0.004"));
    dialog->apply();
    settleE2e();
    EXPECT_TRUE(dialog->problem()->isVisible());
    const QString belowCent = localization_->trText(numberBelowBoundText(googlePriceBound(euros)));
    EXPECT_EQ(dialog->problem()->text(), belowCent);
    EXPECT_TRUE(belowCent.contains(QString::fromStdString(formatMoney(0.01, euros)))) << belowCent.toStdString();
    screenshot("bounds-01-google-dialog-below-the-cent");
    const QPointer<GooglePriceDialog> shownDialog(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("googlePriceCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return shownDialog.isNull() || !shownDialog->isVisible(); }));
    EXPECT_FALSE(editor->controller().workingState().manualOverrides.contains("FRA"));
    app_->navigator().pop();
    test::runOneTurn();
    EXPECT_EQ(recordedWrites(record, before), std::vector<std::string>{});

    // A strategy template whose factors are 0 and -1 is refused whole; one with 100 is taken.
    StrategyListScreen* list = openStrategyList(*app_);
    ASSERT_NE(list, nullptr);
    list->findChild<QPushButton*>(QStringLiteral("create-strategy"))->click();
    StrategyEditorScreen* strategy = shownPage<StrategyEditorScreen>(*app_);
    ASSERT_NE(strategy, nullptr);
    filePicker_->queueFile("strategy_template.csv",
                           "strategy_name,iso3,country_name,factor\n"
                           "Broken,DEU,Germany,0\n"
                           "Broken,FRA,France,-1\n");
    strategy->findChild<QPushButton*>(QStringLiteral("import-template"))->click();
    const QString noRows = localization_->tr(LocalizationKeys::strategiesTemplateNoValidRows);
    const auto toastShown = [this](const QString& text) {
        const QList<AppToast*> toasts = app_->findChildren<AppToast*>();
        return std::ranges::any_of(toasts, [&text](const AppToast* toast) { return toast->message() == text; });
    };
    ASSERT_TRUE(waitUntil([&] { return toastShown(noRows); }));
    EXPECT_TRUE(strategy->controller().factors().empty());
    screenshot("bounds-02-strategy-factors-refused");
    filePicker_->queueFile("strategy_template.csv",
                           "strategy_name,iso3,country_name,factor\n"
                           "Hundredfold,USA,United States,100\n"
                           "Hundredfold,DEU,Germany,100\n");
    strategy->findChild<QPushButton*>(QStringLiteral("import-template"))->click();
    ASSERT_TRUE(waitUntil([&] { return strategy->controller().factors().size() == 2U; }));
    typeName(*strategy, QStringLiteral("Hundredfold"));
    strategy->saveButton()->click();
    ASSERT_NE(shownPage<StrategyListScreen>(*app_), nullptr);
    std::string hundredfold;
    ASSERT_TRUE(waitUntil([&] {
        const auto* stored = scope_->customStrategiesProvider().state().dataOrNull();
        const auto found = stored == nullptr
            ? std::vector<CustomStrategy>::const_iterator{}
            : std::ranges::find(*stored, std::string("Hundredfold"), &CustomStrategy::name);
        if (stored != nullptr && found != stored->end()) {
            hundredfold = found->id;
        }
        return !hundredfold.empty();
    }));
    app_->navigator().pop();
    test::runOneTurn();
    EXPECT_EQ(recordedWrites(record, before), std::vector<std::string>{});

    // A bulk template whose Google Play price is 0.001 is refused at import, naming the cent.
    BulkPricingScreen* bulk = bulkTab();
    ASSERT_NE(bulk, nullptr);
    ASSERT_NO_FATAL_FAILURE(listEveryGoogleProduct(*bulk));
    BulkPricingScreenController& controller = bulk->controller();
    const auto importWithOnePrice = [&](StorePlatform platform, const std::string& price) {
        saveFileDialog_->requests.clear();
        bulk->header()->exportButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !saveFileDialog_->requests.empty() && !controller.isExporting(); }));
        const std::string file = saveFileDialog_->requests.empty()
            ? std::string()
            : templateWithOnePrice(saveFileDialog_->requests.back().bytes, platform, price);
        EXPECT_FALSE(file.empty());
        const std::size_t asked = filePicker_->requests.size();
        filePicker_->queueFile("bulk_pricing_template.csv", file);
        bulk->header()->importButton()->click();
        EXPECT_TRUE(waitUntil([&] { return filePicker_->requests.size() > asked && !controller.isBusy(); },
                              std::chrono::seconds(60)));
    };
    const auto warned = [&controller](const std::string& bound) {
        return std::ranges::any_of(controller.warnings(),
                                   [&bound](const std::string& warning) { return contains(warning, bound); });
    };
    before = QFileInfo(record).size();
    importWithOnePrice(StorePlatform::google, "0.001");
    EXPECT_TRUE(warned(formatMoney(0.01, "USD"))) << testing::PrintToString(controller.warnings());
    EXPECT_TRUE(controller.preview() == nullptr || controller.preview()->readyItems().empty());
    screenshot("bounds-03-google-template-below-the-cent");
    EXPECT_EQ(recordedWrites(record, before), std::vector<std::string>{});

    // A $10,000 base price under a factor of 100 is blocked in the preview as outside the store's
    // range; Apply writes the other product and sends nothing of the blocked one.
    bulk->rulesPanel()->openStrategyPicker();
    QWidget* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = shownStrategyPickerSheet(app_.get())) != nullptr; }));
    auto* option
        = picker->findChild<QWidget*>(QStringLiteral("strategyOption:custom:") + QString::fromStdString(hundredfold));
    ASSERT_NE(option, nullptr);
    QTest::keyClick(option, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return controller.strategyKey() == "custom:" + hundredfold; }));
    const std::map<std::string, QString> typed{{"yearly", QStringLiteral("10000")},
                                               {"offline_maps", QStringLiteral("4.99")}};
    const std::map<std::string, PricingEntity> priced = typeBulkPrices(*bulk, typed);
    ASSERT_EQ(priced.size(), 2U);
    bulk->previewButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return controller.preview() != nullptr && !controller.isBusy(); }, std::chrono::seconds(60)));
    const auto itemOf = [&controller](const PricingEntity& entity) {
        return std::ranges::find_if(controller.preview()->items, [&entity](const BulkPricingPreviewItem& item) {
            return item.entity && item.entity->id == entity.id;
        });
    };
    const auto blocked = itemOf(priced.at("yearly"));
    ASSERT_NE(blocked, controller.preview()->items.end());
    EXPECT_EQ(blocked->status, BulkPricingPreviewStatus::error);
    const QStringList outsideWords
        = localization_
              ->trKey(QStringLiteral("feature_ux.review.risks.price_out_of_range.description"),
                      {{QStringLiteral("territories"), QStringLiteral("\x01")}})
              .split(QChar(1));
    ASSERT_EQ(outsideWords.size(), 2);
    const QString blockedMessage = QString::fromStdString(blocked->message.value_or(""));
    EXPECT_TRUE(blockedMessage.startsWith(outsideWords[0]) && blockedMessage.endsWith(outsideWords[1])
                && blockedMessage.contains(QStringLiteral("United States")))
        << blockedMessage.toStdString();
    ASSERT_NE(itemOf(priced.at("offline_maps")), controller.preview()->items.end());
    EXPECT_EQ(itemOf(priced.at("offline_maps"))->status, BulkPricingPreviewStatus::ready);
    bulk->scrollArea()->verticalScrollBar()->setValue(bulk->scrollArea()->verticalScrollBar()->maximum());
    screenshot("bounds-04-bulk-blocked-outside-the-range");
    before = QFileInfo(record).size();
    AppOverlayAnswers::answerNextConfirm(true);
    bulk->previewPanel()->applyButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return !scope_->databaseProvider().loadAuditLogs(10, 0).empty(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }, std::chrono::seconds(60)));
    AppOverlayAnswers::reset();
    screenshot("bounds-05-bulk-applied-the-other-product");
    const std::vector<std::string> writes = recordedWrites(record, before);
    EXPECT_FALSE(writes.empty());
    for (const std::string& write : writes) {
        EXPECT_FALSE(contains(write, "/subscriptions/pro")) << write;
    }
    const std::vector<std::pair<std::string, Json>> sent = recordedMoney(record, before);
    EXPECT_FALSE(sent.empty());
    for (const auto& [url, money] : sent) {
        const GoogleMoney amount = googleMoneyFromJson(money);
        const bool underACent = amount.units == 0 && amount.nanos < 10'000'000;
        const bool aboveUsTop = amount.currencyCode == "USD" && amount.amount() > kGooglePlayHighestUsPrice;
        EXPECT_FALSE(underACent || aboveUsTop) << url << " " << money.dump();
    }

    // An App Store template price below the ladder's lowest point is refused at import too.
    controller.selectPlatform(StorePlatform::apple);
    ASSERT_TRUE(waitUntil([&] { return controller.platform() == StorePlatform::apple && !controller.apps().empty(); }));
    bulk->exportPanel()->scopeButton(BulkExportScope::allAccounts)->click();
    before = QFileInfo(record).size();
    importWithOnePrice(StorePlatform::apple, "0.10");
    EXPECT_TRUE(warned(formatMoney(kAppStoreLowestUsPrice, "USD"))) << testing::PrintToString(controller.warnings());
    EXPECT_TRUE(controller.preview() == nullptr || controller.preview()->readyItems().empty());
    screenshot("bounds-06-app-store-template-below-the-lowest-point");
    EXPECT_EQ(recordedWrites(record, before), std::vector<std::string>{});
}

// Another program holds the database's write lock (a backup tool, a second copy) when a write is
// applied: the change-history entry cannot be stored before the first request would leave, so
// none leaves, and the card names what holds the data and what to do rather than a failure of
// "the data on this computer".
TEST_F(StoreSimulatorEndToEndTest, AWriteWhileAnotherProgramHoldsTheDatabaseSendsNothingAndSaysWhy)
{
    QStringList options;
    const QString record = simulatorRecord(options);
    ASSERT_NO_FATAL_FAILURE(buildApplication(options, true));
    PricingEntity product;
    PricingEditorScreen* editor = nullptr;
    ApplePricePoint france;
    ASSERT_NO_FATAL_FAILURE(openYearlyWithFranceOverridden(product, editor, france));
    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    settleE2e();
    const qint64 beforeApply = QFileInfo(record).size();

    // A reserved lock: others may still read, no one else may write until it is let go.
    std::optional<SQLite::Database> holder(std::in_place, data_.filePath("ferrolin.db").toStdString(),
                                           SQLite::OPEN_READWRITE);
    holder->exec("BEGIN IMMEDIATE");
    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return endedPriceWrite(progress_, product).has_value() && !editor->controller().view().isBusy; },
        std::chrono::seconds(120)));
    const ProgressState ended = *endedPriceWrite(progress_, product);
    settleE2e();
    screenshot("pricing-review-07-database-locked");
    holder->exec("ROLLBACK");
    holder.reset();

    EXPECT_FALSE(ended.success);
    const QString message = QString::fromStdString(ended.completionMessage.value_or(""));
    EXPECT_TRUE(message.contains(localization_->trKey(QStringLiteral("errors.local_data_locked"))))
        << message.toStdString();
    EXPECT_FALSE(message.contains(localization_->trKey(QStringLiteral("errors.local_data_unavailable"))))
        << message.toStdString();
    EXPECT_EQ(recordedWrites(record, beforeApply), std::vector<std::string>{});
    EXPECT_TRUE(
        waitFor(scope_->appleClientProvider().fetchUpcomingPriceChanges(product), std::chrono::seconds(30)).empty());
    EXPECT_TRUE(scope_->databaseProvider().loadAuditLogs(10, 0).empty());
}

// The dashboard opens the change it lists on the Changes page narrowed to that one entry: the page
// says so and offers every change back. Shown all, or left and opened again, it lists every entry.
TEST_F(StoreSimulatorEndToEndTest, AChangeOpenedFromTheDashboardNarrowsTheChangesPageUntilShownAllOrLeft)
{
    const QString path = QStringLiteral("/androidpublisher/v3/applications/com.example.trailnote/subscriptions/pro");
    // The first price write passes, the second is refused.
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "PATCH:" + path + "=400@1"}));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    ASSERT_TRUE(
        waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60)).success);
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::ranges::find(entities, std::optional<std::string>("monthly"), &PricingEntity::basePlanId);
    ASSERT_NE(monthly, entities.end());
    const auto write = [&](double from, double to) {
        const std::string operationId = priceUpdateOperationId(*monthly) + "::e2e-" + std::to_string(to);
        return waitFor(scope_->productPriceWriterProvider().writePrices(
                           {.start = {.entity = *monthly, .operationId = operationId, .title = monthly->name},
                            .rows = {changedRow("US", "USA", "USD", from, to)},
                            .audit = StoreWriteAuditInput{.strategyLabel = "manual"}}),
                       std::chrono::seconds(90));
    };
    ASSERT_EQ(write(4.99, 5.49).outcome.kind, WriteOutcomeKind::allWritten);
    ASSERT_EQ(write(5.49, 5.99).outcome.kind, WriteOutcomeKind::refused);
    const std::vector<AuditLogEntry> history = scope_->databaseProvider().loadAuditLogs(10, 0);
    ASSERT_EQ(history.size(), 2U);
    const std::string refused = history.front().id;

    HomeShell* shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = app_->findChild<HomeShell*>()) != nullptr; }));
    auto* dashboard = app_->findChild<DashboardScreen*>();
    ASSERT_NE(dashboard, nullptr);
    const auto refusedRow = [&]() -> QWidget* {
        for (QWidget* row : dashboard->findChildren<QWidget*>(QStringLiteral("dashboard-attention-row"))) {
            if (row->isVisibleTo(dashboard)
                && row->property("itemId").toString().toStdString() == "audit-failure::" + refused) {
                return row;
            }
        }
        return nullptr;
    };
    const auto openFromTheDashboard = [&] {
        shell->select(indexOf(HomeTab::home));
        scope_->dashboardSnapshotProvider().invalidate();
        ASSERT_TRUE(waitUntil([&] { return refusedRow() != nullptr; }));
        settleE2e();
        activate(refusedRow());
    };
    auto* changes = app_->findChild<AuditLogScreen*>();
    ASSERT_NE(changes, nullptr);
    const auto shownIds = [changes] {
        std::vector<std::string> ids;
        if (const AuditLogScreenView* view = changes->controller().view().dataOrNull()) {
            for (const AuditEntryViewModel& model : view->shown) {
                ids.push_back(model.entry.id);
            }
        }
        return ids;
    };
    const auto singledOut = [changes] {
        const AuditLogScreenView* view = changes->controller().view().dataOrNull();
        return view != nullptr && view->singledOut;
    };
    auto* showAll = changes->findChild<QPushButton*>(QStringLiteral("audit-show-all"));
    ASSERT_NE(showAll, nullptr);

    ASSERT_NO_FATAL_FAILURE(openFromTheDashboard());
    ASSERT_TRUE(waitUntil([&] { return changes->isVisible() && singledOut(); }));
    settleE2e();
    screenshot("changes-one-entry-01-from-dashboard");
    EXPECT_EQ(shownIds(), std::vector<std::string>{refused});
    EXPECT_TRUE(changes->singledOutNotice()->isVisible());
    EXPECT_TRUE(showAll->isVisible());
    EXPECT_EQ(showAll->text(), localization_->tr(LocalizationKeys::featureUxAuditSingleEntryShowAll));

    showAll->click();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 2U; }));
    settleE2e();
    screenshot("changes-one-entry-02-shown-all");
    EXPECT_FALSE(singledOut());
    EXPECT_FALSE(changes->singledOutNotice()->isVisible());

    // Narrowed again, then left for another page and opened again from the navigation.
    ASSERT_NO_FATAL_FAILURE(openFromTheDashboard());
    ASSERT_TRUE(waitUntil([&] { return changes->isVisible() && singledOut(); }));
    EXPECT_EQ(shownIds(), std::vector<std::string>{refused});
    shell->select(indexOf(HomeTab::apps));
    settleE2e();
    shell->select(indexOf(HomeTab::changes));
    ASSERT_TRUE(waitUntil([&] { return changes->isVisible() && shownIds().size() == 2U; }));
    settleE2e();
    screenshot("changes-one-entry-03-left-and-back");
    EXPECT_FALSE(singledOut());
    EXPECT_FALSE(changes->singledOutNotice()->isVisible());
}

// Google answers the read of a base plan's prices with 500 at every try: the editor says the
// current price was not read and offers to read it again, never a price it did not read; the
// review says the prices could not be read, not that the store has none to be set first. Once the
// store answers again, reading again shows the prices the store holds.
TEST_F(StoreSimulatorEndToEndTest, AGooglePriceReadThatFailsShowsNoPriceAndReadsAgainOnceTheStoreAnswers)
{
    const QString path = QStringLiteral("/androidpublisher/v3/applications/com.example.trailnote/subscriptions/pro");
    // One read with every retry of it.
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "GET:" + path + "=500x3"}));
    ASSERT_NO_FATAL_FAILURE(saveGoogleAccount());
    ASSERT_TRUE(
        waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google), std::chrono::seconds(60)).success);
    const std::vector<PricingEntity>& entities = *scope_->pricingEntitiesProvider().state().dataOrNull();
    const auto monthly = std::ranges::find(entities, std::optional<std::string>("monthly"), &PricingEntity::basePlanId);
    ASSERT_NE(monthly, entities.end());
    const PricingEntity plan = *monthly;

    showRoute(app_.get(), pageContext(), kPricingEditorRoute,
              {{QStringLiteral("entityId"), QString::fromStdString(plan.id)},
               {QStringLiteral("connectionId"), QString::fromStdString(plan.connectionId.value_or(""))}});
    auto* editor = qobject_cast<PricingEditorScreen*>(app_->navigator().currentPage());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(
        waitUntil([editor] { return editor->controller().view().storePricesFailed; }, std::chrono::seconds(90)));
    settleE2e();
    // Opened as a user does: without a price read there are no territory rows to wait for.
    EXPECT_EQ(editor->shown(), PricingEditorScreen::Shown::editor);
    auto* amount = editor->findChild<QLabel*>(QStringLiteral("basePriceAmount"));
    auto* readAgain = editor->findChild<QPushButton*>(QStringLiteral("basePriceReadAgain"));
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(readAgain, nullptr);
    screenshot("google-read-failed-01-editor");
    const QString unread = localization_->tr(LocalizationKeys::featureUxPricingCurrentPriceUnread);
    EXPECT_EQ(amount->text(), unread);
    EXPECT_TRUE(readAgain->isVisibleTo(editor));
    EXPECT_EQ(readAgain->text(), localization_->tr(LocalizationKeys::featureUxPricingReadPricesAgain));

    // Prices computed without the store's: the review says why they cannot be checked.
    editor->correctButton()->click();
    ASSERT_TRUE(waitUntil([editor] { return editor->controller().computation().has_value(); }));
    settleE2e();
    PricingReviewSheet* sheet = openReview(*app_, *editor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->controller().model().set().rows.empty(); }));
    settleE2e();
    screenshot("google-read-failed-02-review");
    QStringList banners;
    for (AppInlineBanner* banner : sheet->findChildren<AppInlineBanner*>()) {
        for (QLabel* label : banner->findChildren<QLabel*>()) {
            banners << label->text();
        }
    }
    const QString said = banners.join(QStringLiteral(" | "));
    EXPECT_TRUE(
        said.contains(localization_->trKey(QStringLiteral("feature_ux.review.risks.current_prices_unread.title"))))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("set their price in the store first"))) << said.toStdString();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] {
        const PricingReviewSheet* shown = app_->findChild<PricingReviewSheet*>();
        return shown == nullptr || !shown->isVisible();
    }));
    settleE2e();

    // The store answers again; the page is done once its US row holds the price the store holds.
    std::map<std::string, double> held;
    for (const StorePrice& price :
         waitFor(scope_->googleClientProvider().fetchCurrentPrices(plan), std::chrono::seconds(30))) {
        held[price.territoryCode] = price.amount;
    }
    ASSERT_TRUE(held.contains("US"));
    readAgain->click();
    ASSERT_TRUE(waitUntil(
        [editor, &held] {
            const PricingEditorView& view = editor->controller().view();
            const StandardTerritoryRow* row = editorRow(*editor, "USA");
            return !view.storePricesFailed && view.effectiveBasePricePointId.has_value() && row != nullptr
                && row->storePrice.amount == held.at("US");
        },
        std::chrono::seconds(90)));
    settleE2e();
    screenshot("google-read-failed-03-read-again");
    EXPECT_FALSE(readAgain->isVisibleTo(editor));
    EXPECT_NE(amount->text(), unread);
    EXPECT_EQ(amount->text(), formatCurrency("USD", held.at("US")));
    const StandardTerritoryRow* us = editorRow(*editor, "USA");
    ASSERT_NE(us, nullptr);
    EXPECT_DOUBLE_EQ(us->storePrice.amount, held.at("US"));
}

}  // namespace
}  // namespace ferrolin
