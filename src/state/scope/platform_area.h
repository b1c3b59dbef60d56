#pragma once

#include <optional>
#include <string>

#include "state/scope/scope_area.h"

class QNetworkAccessManager;

namespace ferrolin {

class AppReviewRequester;
class AppleCatalogueSource;
class Clipboard;
class FilePicker;
class KeyValueStore;
class SaveFileDialog;
class UrlOpener;
class HomeNavigationController;
class LocalAssetRepository;
struct HomeNavigationState;
enum class HomeTab;
template <typename T>
class Computed;
template <typename T>
class StateCell;

// The process's services as the state reads them: the database and credential store start-up
// gives, the store clients, the remote configuration, progress, lifecycle, time zones, the
// shell's navigation, and the clock, sleeper, logger and HTTP clients the other areas pass on.
// Nothing here is required up front: what start-up must give fails when it is first read.
class PlatformArea : protected ScopeArea {
public:
    PlatformArea(AppScope& scope, ScopeStore& store);

    [[nodiscard]] LocalDatabaseApi& databaseProvider();
    [[nodiscard]] SecureTokenStore& secureStoreProvider();
    // One repository for every reader, so its caches are shared.
    [[nodiscard]] LocalAssetRepository& assetRepositoryProvider();
    // Goes up by one each time the repository's price-point ladders change; what is computed
    // from the ladders depends on it.
    [[nodiscard]] StateCell<int>& ladderRevisionProvider();
    [[nodiscard]] AppleClient& appleClientProvider();
    [[nodiscard]] AppleCatalogueSource& appleCatalogueProvider();
    [[nodiscard]] GoogleClient& googleClientProvider();
    [[nodiscard]] RemoteConfigService& remoteConfigServiceProvider();
    // Whether screens show the Google Play parts: loading at first, then true.
    [[nodiscard]] Computed<bool>& shouldShowGooglePlayProvider();
    [[nodiscard]] ProgressService& progressServiceProvider();
    [[nodiscard]] AppLifecycle& lifecycleProvider();
    [[nodiscard]] const TimeZoneDatabase& timeZonesProvider();
    // The platform services screens share; each must be given.
    [[nodiscard]] Clipboard& clipboardProvider();
    [[nodiscard]] UrlOpener& urlOpenerProvider();
    [[nodiscard]] FilePicker& filePickerProvider();
    [[nodiscard]] SaveFileDialog& saveFileDialogProvider();
    [[nodiscard]] KeyValueStore& preferencesStoreProvider();
    // The platform's review prompt; one that is never available unless start-up gave one.
    [[nodiscard]] AppReviewRequester& appReviewRequesterProvider();
    // The texts of the current locale; the message keys themselves unless start-up gave one.
    [[nodiscard]] MessageTranslator messageTranslatorProvider();

    // The shell's tab and the audit entry the Changes tab singles out; home and none at first.
    [[nodiscard]] HomeNavigationState& homeNavigationState();
    [[nodiscard]] StateCell<HomeTab>& homeTabProvider();
    [[nodiscard]] StateCell<std::optional<std::string>>& selectedAuditIdProvider();
    // The one way other screens switch tabs.
    [[nodiscard]] HomeNavigationController& homeNavigationProvider();

    [[nodiscard]] Sleeper& sleeper();
    // The sleepers of the two store clients: a wait shows on the cards of the running price writes
    // to that store only.
    [[nodiscard]] Sleeper& appleStoreSleeper();
    [[nodiscard]] Sleeper& googleStoreSleeper();
    [[nodiscard]] ErrorLogger& errorLogger();
    [[nodiscard]] QuentraService& usageEvents();
    [[nodiscard]] const Clock& clock();
    [[nodiscard]] const AssetBundle& assets();
    // A new HTTP client that the scope keeps until it ends.
    [[nodiscard]] HttpClient& makeHttpClient();

private:
    LocalDatabaseApi* database_ = nullptr;
    SecureTokenStore* secureStore_ = nullptr;
    LocalAssetRepository* assetRepository_ = nullptr;
    StateCell<int>* ladderRevision_ = nullptr;
    AppleClient* appleClient_ = nullptr;
    AppleCatalogueSource* appleCatalogue_ = nullptr;
    GoogleClient* googleClient_ = nullptr;
    RemoteConfigService* remoteConfigService_ = nullptr;
    Computed<bool>* shouldShowGooglePlay_ = nullptr;
    ProgressService* progressService_ = nullptr;
    AppLifecycle* lifecycle_ = nullptr;
    const TimeZoneDatabase* timeZones_ = nullptr;
    Clipboard* clipboard_ = nullptr;
    UrlOpener* urlOpener_ = nullptr;
    FilePicker* filePicker_ = nullptr;
    SaveFileDialog* saveFileDialog_ = nullptr;
    KeyValueStore* preferencesStore_ = nullptr;
    AppReviewRequester* appReviewRequester_ = nullptr;
    HomeNavigationState* homeNavigation_ = nullptr;
    HomeNavigationController* homeNavigationController_ = nullptr;
    Sleeper* sleeper_ = nullptr;
    Sleeper* appleStoreSleeper_ = nullptr;
    Sleeper* googleStoreSleeper_ = nullptr;
    ErrorLogger* errorLogger_ = nullptr;
    QuentraService* usageEvents_ = nullptr;
    const Clock* clock_ = nullptr;
    const AssetBundle* assets_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
};

}  // namespace ferrolin
