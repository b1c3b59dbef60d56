/*
 * Supplies the process-wide services that every other area reaches through the scope. Objects
 * start-up must give are fetched with provideGiven, which fails on first read when they are
 * missing. Replaceable ones go through provideOr, which builds a default otherwise, and internal
 * ones through provide. The store clients are put together here from the credential store, asset
 * repository, fresh HTTP clients, clock, logger, usage events and a per-store sleeper. Each store
 * sleeper wraps the shared sleeper together with the progress service so that a rate wait can be
 * shown.
 */
#include "state/scope/platform_area.h"

#include <QNetworkAccessManager>

#include "data/local_assets/local_asset_repository.h"
#include "foundation/clock.h"
#include "services/app_lifecycle.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_client.h"
#include "services/google/google_play_client.h"
#include "services/http/qt_http_client.h"
#include "services/platform/app_review_requester.h"
#include "services/platform/clipboard.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/platform/url_opener.h"
#include "services/progress_service.h"
#include "services/remote_config_service.h"
#include "services/security/secure_token_store.h"
#include "services/support/error_logger.h"
#include "services/support/key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/qt_time_zone_database.h"
#include "services/support/sleeper.h"
#include "state/computed.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"
#include "state/scope/store_wait_sleeper.h"

namespace ferrolin {

namespace {

// Wraps the service's synchronous answer in a task so Computed::makeAsync can take it; the service
// pointer must stay valid for as long as the computed lives.
QCoro::Task<bool> readShouldShowGooglePlay(RemoteConfigService* service)
{
    co_return service->shouldShowGooglePlay();
}

// The catalogue sync reads the App Store through the scope's client.
class AppleClientCatalogue final : public AppleCatalogueSource {
public:
    explicit AppleClientCatalogue(AppleClient& client)
        : client_(client)
    { }

    QCoro::Task<AppleCatalogue> fetchEntities(std::string connectionId) override
    {
        // Nothing of this object is touched after the wait, so it needs no liveness check.
        co_return co_await client_.fetchEntities(std::move(connectionId));
    }

private:
    // A reference, so the client must outlive this object, which holds nothing else.
    AppleClient& client_;
};

}  // namespace

PlatformArea::PlatformArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "platform")
{ }

LocalDatabaseApi& PlatformArea::databaseProvider()
{
    return provideGiven(database_, given().database, "database");
}

SecureTokenStore& PlatformArea::secureStoreProvider()
{
    return provideGiven(secureStore_, given().secureStore, "credential store");
}

LocalAssetRepository& PlatformArea::assetRepositoryProvider()
{
    return provide(assetRepository_, [this] {
        return std::make_shared<LocalAssetRepository>(assets(), std::nullopt, given().ladderFolder);
    });
}

StateCell<int>& PlatformArea::ladderRevisionProvider()
{
    return provide(ladderRevision_, [] { return std::make_shared<StateCell<int>>(0); });
}

AppleClient& PlatformArea::appleClientProvider()
{
    // Builds an App Store Connect client only when start-up gave none; it takes a fresh HTTP
    // client and the Apple store sleeper, so rate waits show on Apple price writes only.
    return provideOr(appleClient_, given().appleClient, [this] {
        SecureTokenStore& tokens = secureStoreProvider();
        return std::make_shared<AppStoreConnectClient>(
            tokens, makeHttpClient(), appleStoreSleeper(), errorLogger(), clock(), assetRepositoryProvider(), assets(),
            usageEvents(), given().hosts.appStoreConnectApiBaseUrl, given().hosts.appStoreLookupBaseUrl);
    });
}

AppleCatalogueSource& PlatformArea::appleCatalogueProvider()
{
    // The default reads through appleClientProvider, so a given Apple client also backs the
    // catalogue sync unless a catalogue source is given as well.
    return provideOr(appleCatalogue_, given().appleCatalogue,
                     [this] { return std::make_shared<AppleClientCatalogue>(appleClientProvider()); });
}

GoogleClient& PlatformArea::googleClientProvider()
{
    return provideOr(googleClient_, given().googleClient, [this] {
        SecureTokenStore& tokens = secureStoreProvider();
        LocalAssetRepository& repository = assetRepositoryProvider();
        // Gets its own HTTP client and the Google sleeper, separate from the Apple client's.
        return std::make_shared<GooglePlayClient>(tokens, repository, makeHttpClient(), errorLogger(), clock(),
                                                  googleStoreSleeper(), usageEvents(), given().hosts.google);
    });
}

RemoteConfigService& PlatformArea::remoteConfigServiceProvider()
{
    return provideGiven(remoteConfigService_, given().remoteConfigService, "remote configuration");
}

Computed<bool>& PlatformArea::shouldShowGooglePlayProvider()
{
    return provide(shouldShowGooglePlay_, [this] {
        // Taken as a pointer so the lambda stored in the computed holds no reference to this area;
        // a missing remote configuration fails here, when the computed is first built.
        RemoteConfigService* service = &remoteConfigServiceProvider();
        return std::shared_ptr<Computed<bool>>(
            Computed<bool>::makeAsync({}, [service] { return readShouldShowGooglePlay(service); }));
    });
}

ProgressService& PlatformArea::progressServiceProvider()
{
    // The default progress service uses the shared clock and sleeper; the two store sleepers
    // report into this same service.
    return provideOr(progressService_, given().progressService,
                     [this] { return std::make_shared<ProgressService>(clock(), sleeper()); });
}

AppLifecycle& PlatformArea::lifecycleProvider()
{
    return provideOr(lifecycle_, given().lifecycle, [] { return std::make_shared<AppLifecycle>(); });
}

const TimeZoneDatabase& PlatformArea::timeZonesProvider()
{
    return provideOr(timeZones_, given().timeZones, [] { return std::make_shared<QtTimeZoneDatabase>(); });
}

Clipboard& PlatformArea::clipboardProvider()
{
    return provideGiven(clipboard_, given().clipboard, "clipboard");
}

UrlOpener& PlatformArea::urlOpenerProvider()
{
    return provideGiven(urlOpener_, given().urlOpener, "URL opener");
}

FilePicker& PlatformArea::filePickerProvider()
{
    return provideGiven(filePicker_, given().filePicker, "file picker");
}

SaveFileDialog& PlatformArea::saveFileDialogProvider()
{
    return provideGiven(saveFileDialog_, given().saveFileDialog, "save file dialog");
}

KeyValueStore& PlatformArea::preferencesStoreProvider()
{
    return provideGiven(preferencesStore_, given().preferencesStore, "preferences store");
}

MessageTranslator PlatformArea::messageTranslatorProvider()
{
    // Returned by value and built on each call rather than stored; an empty given translator falls
    // back to untranslatedMessage.
    return given().messageTranslator ? given().messageTranslator : MessageTranslator(&untranslatedMessage);
}

AppReviewRequester& PlatformArea::appReviewRequesterProvider()
{
    return provideOr(appReviewRequester_, given().appReviewRequester,
                     [] { return std::make_shared<UnavailableAppReviewRequester>(); });
}

HomeNavigationState& PlatformArea::homeNavigationState()
{
    // homeTabProvider and selectedAuditIdProvider both hand out cells inside this one state, and
    // the navigation controller is built over the same object.
    return provide(homeNavigation_, [] { return std::make_shared<HomeNavigationState>(); });
}

StateCell<HomeTab>& PlatformArea::homeTabProvider()
{
    return homeNavigationState().homeTab;
}

StateCell<std::optional<std::string>>& PlatformArea::selectedAuditIdProvider()
{
    return homeNavigationState().selectedAuditId;
}

HomeNavigationController& PlatformArea::homeNavigationProvider()
{
    return provide(homeNavigationController_,
                   [this] { return std::make_shared<HomeNavigationController>(homeNavigationState()); });
}

Sleeper& PlatformArea::sleeper()
{
    // A given sleeper also becomes the inner sleeper of both store sleepers.
    return provideOr(sleeper_, given().sleeper, [] { return std::make_shared<TimerSleeper>(); });
}

namespace {

std::shared_ptr<Sleeper> makeStoreSleeper(Sleeper& inner, ProgressService& progress, MessageTranslator translate,
                                          StorePlatform store)
{
    // The message lambda owns its own copy of the translator, so the sleeper keeps working after
    // this call; a 30-second wait asks for the key pricing.waiting_for_store with count "30".
    return std::make_shared<StoreWaitSleeper>(
        inner, progress,
        [translate = std::move(translate)](long long seconds) {
            return translate("pricing.waiting_for_store", {{"count", std::to_string(seconds)}});
        },
        store);
}

}  // namespace

Sleeper& PlatformArea::appleStoreSleeper()
{
    return provide(appleStoreSleeper_, [this] {
        // Each store gets its own wrapper over the same inner sleeper and progress service; only
        // the store tag differs between the two.
        return makeStoreSleeper(sleeper(), progressServiceProvider(), messageTranslatorProvider(),
                                StorePlatform::apple);
    });
}

Sleeper& PlatformArea::googleStoreSleeper()
{
    return provide(googleStoreSleeper_, [this] {
        return makeStoreSleeper(sleeper(), progressServiceProvider(), messageTranslatorProvider(),
                                StorePlatform::google);
    });
}

ErrorLogger& PlatformArea::errorLogger()
{
    return provideGiven(errorLogger_, given().errorLogger, "error logger");
}

QuentraService& PlatformArea::usageEvents()
{
    return provideGiven(usageEvents_, given().usageEvents, "usage-event service");
}

const Clock& PlatformArea::clock()
{
    return provideClock(clock_, given().clock);
}

const AssetBundle& PlatformArea::assets()
{
    return provideOr(assets_, given().assets, [] { return std::make_shared<QtResourceAssetBundle>(); });
}

// Nothing is cached here, so every call makes a new client; keep hands its ownership to the scope,
// so the returned reference stays valid until the scope ends.
HttpClient& PlatformArea::makeHttpClient()
{
    std::shared_ptr<HttpClient> client;
    if (given().httpClientFactory) {
        // When a factory is given, no network manager is made at all.
        client = given().httpClientFactory();
    } else {
        // All Qt clients share one QNetworkAccessManager, held in network_.
        QNetworkAccessManager& network = provide(network_, [] { return std::make_shared<QNetworkAccessManager>(); });
        client = std::make_shared<QtHttpClient>(&network);
    }
    // The reference is taken before the move, because client is empty afterwards.
    HttpClient& created = *client;
    keep(std::move(client));
    return created;
}

}  // namespace ferrolin
