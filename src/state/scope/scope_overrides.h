#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "logic/message_translator.h"
#include "services/service_hosts.h"

namespace ferrolin {

class AppLifecycle;
class AppScope;
class AppReviewRequester;
class AppUpdateService;
class AppleCatalogueSource;
class AppleClient;
class AssetBundle;
class Clipboard;
class FilePicker;
class KeyValueStore;
class SaveFileDialog;
class UrlOpener;
class Clock;
class CompetitorStoreAdapter;
class ErrorLogger;
class GoogleClient;
class HttpClient;
class LocalDatabaseApi;
class PreferencesService;
class ProductPriceWriter;
class ProgressService;
class QuentraService;
class RemoteConfigService;
class SecureTokenStore;
class Sleeper;
class TimeZoneDatabase;

// What start-up or a test gives the scope (AppScope::Overrides): the services it cannot build
// itself, and replacements for the defaults it would build.
struct ScopeOverrides {
    std::shared_ptr<LocalDatabaseApi> database;
    std::shared_ptr<SecureTokenStore> secureStore;
    std::shared_ptr<RemoteConfigService> remoteConfigService;
    std::shared_ptr<PreferencesService> preferencesService;
    // The process's in-app update service, which start-up builds over the host's updater.
    std::shared_ptr<AppUpdateService> appUpdateService;
    // Default: built over the credential store and the asset bundle.
    std::shared_ptr<AppleClient> appleClient;
    std::shared_ptr<GoogleClient> googleClient;
    // The App Store client as the catalogue sync reads it. Default: the scope's App Store client.
    std::shared_ptr<AppleCatalogueSource> appleCatalogue;
    // The public App Store readers of the watch list and of the analysis screen's lookups.
    // Default: each its own AppleCompetitorStoreAdapter over its own HTTP client, with a
    // 15-second limit per request.
    std::shared_ptr<CompetitorStoreAdapter> competitorStoreAdapter;
    std::shared_ptr<CompetitorStoreAdapter> competitorLookupAdapter;
    // Default: the assets compiled into the application.
    std::shared_ptr<const AssetBundle> assets;
    // The folder of the user's own exported price-point ladders, each read before the shipped
    // one of its name. Default: none, so only the shipped ladders are read; start-up names the
    // application's data folder.
    std::optional<std::filesystem::path> ladderFolder;
    // The hosts the default store clients and exchange-rate repository talk to.
    ServiceHosts hosts;
    // Makes the HTTP client of one owner (the exchange-rate repository, each store client).
    // Default: Qt's network stack.
    std::function<std::unique_ptr<HttpClient>()> httpClientFactory;
    // Default: waits on the event loop.
    std::shared_ptr<Sleeper> sleeper;
    std::shared_ptr<ErrorLogger> errorLogger;
    // The usage events of the store clients' price writes.
    std::shared_ptr<QuentraService> usageEvents;
    // "Now" of the services (tokens, caches) and of each area of the state. Default: the
    // system clock.
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<const Clock> pricingNow;
    std::shared_ptr<const Clock> competitorNow;
    std::shared_ptr<const Clock> dashboardNow;
    std::shared_ptr<const Clock> automationNow;
    // The process's registry of long operations. Default: one of the scope's own.
    std::shared_ptr<ProgressService> progressService;
    // The application's foreground state, which pauses automation. Default: one of the
    // scope's own, resumed.
    std::shared_ptr<AppLifecycle> lifecycle;
    // Default: the system's time-zone database.
    std::shared_ptr<const TimeZoneDatabase> timeZones;
    // The texts of the computation's row messages. Default: the message keys themselves.
    MessageTranslator messageTranslator;
    // The platform's clipboard, link opener and file dialogs, which start-up builds over Qt and
    // tests replace with fakes; a screen that needs one fails when it first reads it.
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<FilePicker> filePicker;
    std::shared_ptr<SaveFileDialog> saveFileDialog;
    // The key-value preferences store itself, for the few values screens keep there directly
    // (the user id) and for clearing local data.
    std::shared_ptr<KeyValueStore> preferencesStore;
    // The platform's in-app review prompt, which start-up builds over the host program.
    // Default: none (a prompt that is never available).
    std::shared_ptr<AppReviewRequester> appReviewRequester;
    // Makes the one product price writer (tests give it seams of the store writes). Default: the
    // writer over the scope's store clients.
    std::function<std::shared_ptr<ProductPriceWriter>(AppScope&)> productPriceWriter;
};

}  // namespace ferrolin
