#include "app/startup.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <exception>

#include "app/app_host.h"
#include "app/app_lifecycle_feed.h"
#include "app/app_updates.h"
#include "app/error_reporting.h"
#include "app/ferrolin_app.h"
#include "app/host_app_review_requester.h"
#include "app/start_failure_page.h"
#include "data/local_db/local_database.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "quentra_client/quentra_usage_service.h"
#include "services/app_data_folder.h"
#include "services/app_lifecycle.h"
#include "services/app_update_service.h"
#include "services/global_error_handler.h"
#include "services/http/qt_http_client.h"
#include "services/preferences_service.h"
#include "services/progress_service.h"
#include "services/remote_config_service.h"
#include "services/security/encrypted_secure_token_store.h"
#include "services/security/qt_keychain_seed_vault.h"
#include "services/support/dot_env.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/qt_time_zone_database.h"
#include "services/support/settings_key_value_store.h"
#include "services/support/shared_preferences_secure_store_backend.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/automation_state.h"
#include "ui/design_system/app_theme.h"
#include "ui/platform/qt_platform_services.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr std::string_view kLog = "Main";
// The settings file in which the localization layer keeps the chosen locale.
constexpr const char* kLocalizationSettingsName = "Localization";

// The text of the task's escaping error, none when it completes.
QCoro::Task<std::optional<std::string>> failureOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<> recordAppOpenedReportingErrors(StartupSteps steps)
{
    if (std::optional<std::string> failure = co_await failureOf(steps.recordAppOpened())) {
        co_await steps.reportRootError(std::move(*failure));
    }
}

// Success is told only of a configuration that was loaded: after a fallback the log has already
// said "using defaults", and a success line after it would contradict it.
QCoro::Task<> loadRemoteConfig(std::function<QCoro::Task<bool>()> load)
{
    bool loaded = false;
    try {
        loaded = co_await load();
    } catch (...) {
        logInfo(kLog, "Failed to load remote config: " + errorText(std::current_exception()));
        co_return;
    }
    if (loaded) {
        logInfo(kLog, "Remote config loaded successfully");
    }
}

QCoro::Task<> reportRootError(GlobalErrorHandler* handler, std::string error)
{
    co_await handler->logError(std::move(error), std::nullopt, std::string(kRootZoneErrorContext));
}

}  // namespace

QCoro::Task<> runStartup(StartupSteps steps)
{
    std::exception_ptr failure;
    try {
        steps.initializeErrorReporting();
        co_await steps.logAppLaunch();
        steps.initializePlatform();

        logInfo(kLog, "Initializing Quentra...");
        steps.initializeUsageEvents();
        spawn(nullptr, recordAppOpenedReportingErrors(steps), "recording the app-open event");
        logInfo(kLog, "Quentra initialization completed");

        // The window never waits on the network: until a fresh configuration arrives, the one
        // stored by an earlier run (or the built-in default) applies.
        logInfo(kLog, "Fetching remote config at app startup...");
        spawn(nullptr, loadRemoteConfig(steps.loadRemoteConfig), "loading the remote config");

        steps.startUpdates();
        steps.startLocalization();
        steps.showInterface();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await steps.reportRootError(errorText(failure));
        if (steps.showStartFailure) {
            steps.showStartFailure(failure);
        }
    }
}

void applyStartFailureTheme(const std::function<ThemeMode()>& storedMode)
{
    ThemeMode mode = ThemeMode::system;
    try {
        if (storedMode) {
            mode = storedMode();
        }
    } catch (const std::exception&) {
        // The preferences failed with the rest: the system's appearance.
    }
    AppTheme::instance().setMode(mode);
}

QString appDataDirectory()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder;
}

std::shared_ptr<LocalDatabase> openLocalDatabase(const QString& folder,
                                                 std::shared_ptr<const TimeZoneDatabase> timeZones)
{
    auto database = std::make_shared<LocalDatabase>(QDir(folder).filePath(QStringLiteral("ferrolin.db")).toStdString(),
                                                    std::move(timeZones));
    database->open();
    // Before anything writes: an entry the last run left in progress was cut off mid-write, and
    // its outcome is unknown. Nothing more is needed for the product's prices: the editor reads
    // them from the store at every opening (makeProductStorePricesFamily keeps no copy between
    // openings, and nothing of them survives a restart).
    database->settleInterruptedAuditLogs();
    return database;
}

void showStartRefusedMessage(LocalizationKeys message)
{
    QtResourceAssetBundle assets;
    QSettings settings(QString::fromUtf8(kOrganizationName), QString::fromUtf8(kLocalizationSettingsName));
    const Localization localization(assets, settings);
    QMessageBox::information(nullptr, localization.tr(LocalizationKeys::appDarvessa), localization.tr(message));
}

void showEarlyStartFailure(AppHost& host, const std::exception_ptr& failure, const QString& dataFolder)
{
    SettingsKeyValueStore preferences{kOrganizationName, kApplicationName};
    PreferencesService stored{preferences};
    applyStartFailureTheme([&stored] {
        stored.initialize();
        return stored.themeMode();
    });
    // The page keeps no reference to the texts: they are read while it is built.
    QtResourceAssetBundle assets;
    QSettings settings(QString::fromUtf8(kOrganizationName), QString::fromUtf8(kLocalizationSettingsName));
    const Localization localization(assets, settings);
    host.showRootView(startFailurePage(localization, failure, dataFolder));
}

// ---- The production application -------------------------------------------------------------------

namespace {

QCoro::Task<bool> isConfigLoaded(RemoteConfigService* service)
{
    co_return (co_await service->loadConfig()).has_value();
}

}  // namespace

struct Application::Parts {
    explicit Parts(ServiceHosts given)
        : hosts(std::move(given))
    { }

    // First, so that the services below are built with it.
    ServiceHosts hosts;
    SettingsKeyValueStore preferences{kOrganizationName, kApplicationName};
    QNetworkAccessManager network;
    QtHttpClient http{&network};
    SystemClock clock;
    TimerSleeper sleeper;
    ErrorReporting errorReporting{preferences, http, clock, sleeper};
    PreferencesService preferencesService{preferences};
    QuentraUsageService quentra{
        http, preferences, clock, quentraApiKey(), systemQuentraUsageContext, hosts.quentraApiBaseUrl};
    RemoteConfigService remoteConfig{quentra, http, clock, hosts.remoteConfigBaseUrl, &preferences};
    QtResourceAssetBundle assets;
    std::unique_ptr<QSettings> localizationSettings;
    std::unique_ptr<Localization> localization;
    AppLifecycle lifecycle;
    ProgressService progress{clock, sleeper};
    SharedPreferencesSecureStoreBackend secureBackend{preferences};
    QtKeychainSeedVault seedVault;
    std::shared_ptr<AppUpdateService> updates;
    std::unique_ptr<AppScope> scope;
    // The root view shown last; the window owns it.
    QPointer<FerrolinApp> view;
    bool lifecycleFed = false;

    static std::optional<std::string> quentraApiKey()
    {
        const DotEnv config = readDotEnvFile(reportingConfigPath()).value_or(DotEnv{});
        return dotEnvValue(config, "QUENTRA_API_KEY");
    }

    Localization& ensureLocalization()
    {
        if (!localization) {
            localizationSettings = std::make_unique<QSettings>(QString::fromUtf8(kOrganizationName),
                                                               QString::fromUtf8(kLocalizationSettingsName));
            localization = std::make_unique<Localization>(assets, *localizationSettings);
        }
        return *localization;
    }

    // The scope over the services start-up made; objects the scope does not own are lent to it.
    template <typename T>
    static std::shared_ptr<T> lend(T& object)
    {
        return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
    }

    void buildScope(AppHost& host)
    {
        AppScope::Overrides services;
        // One zone database for the store's rule validation and automation's schedule.
        auto timeZones = std::make_shared<QtTimeZoneDatabase>();
        services.database = openLocalDatabase(appDataDirectory(), timeZones);
        services.timeZones = timeZones;
        services.secureStore = std::make_shared<EncryptedSecureTokenStore>(secureBackend, seedVault, sleeper);
        services.remoteConfigService = lend(remoteConfig);
        services.preferencesService = lend(preferencesService);
        services.appUpdateService = updates;
        services.errorLogger = lend(errorReporting.logger());
        services.usageEvents = lend<QuentraService>(quentra);
        services.hosts = hosts;
        // Where ferrolin-ladders writes the user's export of the store's ladders.
        services.ladderFolder = applicationDataFolder();
        services.progressService = lend(progress);
        services.lifecycle = lend(lifecycle);
        // The computation's row messages in the user's language; the localization outlives the scope.
        services.messageTranslator = ensureLocalization().messageTranslator();
        services.clipboard = std::make_shared<QtClipboard>();
        services.urlOpener = std::make_shared<QtUrlOpener>();
        services.filePicker = std::make_shared<QtFilePicker>();
        services.saveFileDialog = std::make_shared<QtSaveFileDialog>();
        services.preferencesStore = lend<KeyValueStore>(preferences);
        services.appReviewRequester = std::make_shared<HostAppReviewRequester>(host);
        scope = std::make_unique<AppScope>(std::move(services));
    }
};

Application::Application(AppHost& host, ServiceHosts hosts)
    : parts_(std::make_unique<Parts>(std::move(hosts)))
    , host_(host)
{ }

Application::~Application() = default;

void Application::showInterface()
{
    Parts& parts = *parts_;
    parts.buildScope(host_);
    if (!parts.lifecycleFed) {
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            feedAppLifecycle(*application, parts.lifecycle);
        }
        parts.lifecycleFed = true;
    }
    AutomationSchedulerController* automation = &parts.scope->automationSchedulerProvider();
    auto* view = new FerrolinApp({.scope = *parts.scope,
                                  .localization = *parts.localization,
                                  .preferencesStore = parts.preferences,
                                  .lifecycle = parts.lifecycle,
                                  .progress = parts.progress,
                                  .sleeper = parts.sleeper,
                                  .runAutomation = [automation] { automation->run(); },
                                  .titleBarSend =
                                      [this](const QString& method, const QString& argument) {
                                          return host_.invokeMethod(QString::fromLatin1(kTitleBarAppearanceChannel),
                                                                    method, argument);
                                      },
                                  .startOver = [this] { startOver(); }});
    parts.view = view;
    host_.showRootView(view);
}

void Application::startOver()
{
    Parts& parts = *parts_;
    // The old view still refers to its scope until the window has deleted it: the scope goes
    // with it, and the new view gets a scope of its own that reads the emptied stores afresh.
    std::shared_ptr<AppScope> previousScope(std::move(parts.scope));
    const QPointer<FerrolinApp> previousView = parts.view;
    showInterface();
    if (previousView) {
        QObject::connect(previousView, &QObject::destroyed, QCoreApplication::instance(),
                         [previousScope]() mutable { previousScope.reset(); });
    }
}

void Application::start()
{
    Parts& parts = *parts_;
    StartupSteps steps{
        .initializeErrorReporting = [&parts] { parts.errorReporting.initialize(reportingConfigPath()); },
        .logAppLaunch = [&parts] { return parts.errorReporting.logAppLaunch(); },
        .initializePlatform = [&parts] { parts.preferencesService.initialize(); },
        .initializeUsageEvents = [&parts] { parts.quentra.initialize(); },
        .recordAppOpened = [&parts] { return parts.quentra.logEvent(QuentraEvent::appOpened, {}, {}, {}); },
        .loadRemoteConfig = [&parts] { return isConfigLoaded(&parts.remoteConfig); },
        .startUpdates =
            [this, &parts] {
                parts.updates = startAppUpdates(host_, parts.errorReporting.handler(), parts.clock, parts.sleeper,
                                                AppUpdateEnvironment::current());
            },
        .startLocalization = [&parts] { parts.ensureLocalization(); },
        .showInterface = [this] { showInterface(); },
        .reportRootError
        = [&parts](std::string error) { return reportRootError(&parts.errorReporting.handler(), std::move(error)); },
        .showStartFailure =
            [this, &parts](const std::exception_ptr& failure) {
                applyStartFailureTheme([&parts] { return parts.preferencesService.themeMode(); });
                host_.showRootView(startFailurePage(parts.ensureLocalization(), failure, appDataDirectory()));
            },
    };
    spawn(nullptr, runStartup(std::move(steps)), std::string(kRootZoneErrorContext));
}

}  // namespace ferrolin
