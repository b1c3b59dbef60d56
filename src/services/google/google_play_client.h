#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/google/google_api_endpoints.h"
#include "services/google/google_authorized_client.h"
#include "services/google/google_client.h"
#include "services/google/google_play_products.h"
#include "services/quentra_event.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class ErrorLogger;
class GoogleAuthorizedClient;
class GoogleTokenCache;
class HttpClient;
class LocalAssetRepository;
class QuentraService;
class Sleeper;
class SecureTokenStore;

// The client of Google Play: the Android Publisher API and the Play Developer Reporting API,
// reached with a connection's service-account key file. Every operation reads the key file from
// the credential store afresh and works through its own authenticated client; access tokens are
// shared between operations of the same account through an in-memory cache. Diagnostic lines go
// to the log under "GoogleClient"; none carries the key file, an excerpt of it or a token.
class GooglePlayClient : public GoogleClient {
public:
    // The dependencies are not owned and must outlive the client; `quentraService` receives the
    // usage events of price writes; `sleeper` waits between the retries of a request.
    GooglePlayClient(SecureTokenStore& tokenStore, LocalAssetRepository& assets, HttpClient& http,
                     ErrorLogger& errorLogger, const Clock& clock, Sleeper& sleeper, QuentraService& quentraService,
                     GoogleApiEndpoints endpoints = {});
    ~GooglePlayClient() override;
    GooglePlayClient(const GooglePlayClient&) = delete;
    GooglePlayClient& operator=(const GooglePlayClient&) = delete;

    // Reads the packages one after another, each one's subscriptions (all pages) before its
    // one-time products (1000 a page). Error texts: "ERROR: Failed to create auth client. Check
    // service account credentials.", "Package not found: <package>" (once per package) and
    // "Error fetching subscriptions for <package>: <error>"; other one-time product failures are
    // logged and reported only. No packages at all gives an empty result without errors.
    [[nodiscard]] QCoro::Task<GoogleFetchResult> fetchEntities(std::string connectionId) override;
    // GET <store web>/store/apps/details?id=<package>&hl=en&gl=US without credentials, bounded by
    // 15 s; any status but 200, an empty page or a failure gives none.
    [[nodiscard]] QCoro::Task<std::optional<AppMetadata>> fetchMetadataForPackage(std::string packageName) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchSellingRegions(PricingEntity entity) override;

    // Reads the subscription or one-time product, prices each given region in the currency it
    // already uses and sends one PATCH of the whole resource (updateMask basePlans or
    // purchaseOptions) under the package's regions version. A PATCH refused for a stale regions
    // version is sent once more under a freshly fetched one. A PATCH whose answer was lost (a
    // time-out or a dropped connection: Google may have applied it) is not sent again: the
    // resource is read back once, and each region counts as written where Google shows the price
    // sent, as refused by the lost answer's cause where it does not, and as unknown when the read
    // fails too. A region whose price lies outside Google Play's range at the rate of `usdRates`
    // keeps its price in the PATCH. The outcomes say what happened to each row (see
    // GoogleClient::updatePrices).
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows,
                 std::map<std::string, double> usdRates) override;

    // The connection's own value of the token name when the trimmed connection id is not empty
    // and the value is not blank, else the value under the legacy key (or none).
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readScopedToken(std::string connectionId,
                                                                          std::string legacyKey, std::string tokenName);

    // An authenticated client for the connection's key file, which already holds its first
    // token; none (after a log line) when there is no key file or it is unusable, including a
    // refused token exchange and a failing credential read. Never throws.
    [[nodiscard]] QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>> getPublisherClient(std::string connectionId);
    // getPublisherClient, throwing when the client has closed meanwhile or none can be made.
    [[nodiscard]] QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>> requirePublisherClient(std::string connectionId);

    // The trimmed "project_id" of the connection's key file; none when absent, empty or
    // unreadable. Never throws.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> getProjectIdFromServiceAccount(std::string connectionId);

    // The package names the connection's account sees through the Reporting API, sorted and
    // without repeats; empty when there are none or the account cannot be used. Never throws.
    [[nodiscard]] QCoro::Task<std::vector<std::string>> discoverPackageNames(std::string connectionId) override;

    // Pages through the Reporting API's app search (200 a page) and gives the package names
    // found, sorted and without repeats. A failing page ends the search and keeps what earlier
    // pages found; the project id only names the project in the hint logged when nothing is
    // found. Never throws.
    [[nodiscard]] static QCoro::Task<std::vector<std::string>>
    discoverPackagesViaReporting(std::shared_ptr<GoogleAuthorizedClient> client, std::optional<std::string> projectId);

    // The package's one-time products, page after page until the token is empty or repeats.
    [[nodiscard]] static QCoro::Task<std::vector<GoogleOneTimeProduct>>
    listOneTimeProductsForPackage(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName);
    // One page of one-time products read strictly; a page holding a null where an object must be
    // is read once more with listOneTimeProductsPageViaRest. Any other failure propagates.
    [[nodiscard]] static QCoro::Task<GooglePage<GoogleOneTimeProduct>>
    listOneTimeProductsPageSafe(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                std::string pageToken);
    // One page of one-time products read item by item: items that are not objects or cannot be
    // read are skipped (and counted in a log line). 204 or an empty body give an empty last page;
    // another status than 200 throws GoogleApiException "Failed to list one-time products for
    // <package> (HTTP <status>)…", a body that is not a JSON object FormatError "Unexpected
    // one-time products payload shape".
    [[nodiscard]] static QCoro::Task<GooglePage<GoogleOneTimeProduct>>
    listOneTimeProductsPageViaRest(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                   std::string pageToken);
    // The package's subscriptions, 1000 a page, until the token is empty or repeats.
    [[nodiscard]] static QCoro::Task<std::vector<GoogleSubscription>>
    listSubscriptionsForPackage(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName);

    // Checks a key file before it is saved: its members, then a fresh token exchange, then two
    // cheap probes that are only logged. True when the key file is well formed and yields a
    // token; false when the key file or Google refuses it (reported once through
    // ErrorLogger::logApiError when the failure is not one of the member checks). A failure that
    // says nothing of the key (no network, a time-out, a 429 or 5xx answer) is reported the same
    // way and rethrown, so the caller can say why.
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string serviceAccountJson) override;

private:
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readServiceAccountJson(std::string connectionId);
    // The manual package names in their order, then the discovered ones not yet named.
    [[nodiscard]] QCoro::Task<std::vector<std::string>> catalogPackages(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                        std::string connectionId);
    // One package's entities and error texts.
    [[nodiscard]] QCoro::Task<GoogleFetchResult> fetchPackageEntities(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                      std::vector<ApplePricePoint> baseLadder,
                                                                      std::string packageName);
    [[nodiscard]] QCoro::Task<bool> validateAndProbe(std::string serviceAccountJson);

    void sendUsageEvent(QuentraEvent event, const PricingEntity& entity, int territoryCount);
    // One outcome per changed row, in their order; throws when the write stops before its request.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    writeChangedPrices(PricingEntity entity, std::vector<TerritoryPricing> changed,
                       std::map<std::string, double> usdRates);
    // One outcome per changed row, in their order.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    writeSubscriptionPrices(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                            std::string productId, std::optional<std::string> basePlanId,
                            std::vector<TerritoryPricing> changed, std::map<std::string, double> usdRates);
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    writeOneTimeProductPrices(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                              std::string productId, std::optional<std::string> purchaseOptionId,
                              std::vector<TerritoryPricing> changed, std::map<std::string, double> usdRates);
    // PATCH of the resource under the regions version (see currentRegionsVersion), retried once
    // under a fresh one from convertRegionPrices when Google's 400 marks the version as the
    // conflict.
    [[nodiscard]] QCoro::Task<> patchResource(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                              std::string path, UrlQuery mask, Json body,
                                              std::optional<std::string> resourceVersion);
    [[nodiscard]] static UrlQuery withVersion(UrlQuery query, const std::string& version);
    // A refusal throws the store's answer as a refusal of the PATCH; a transport failure after the
    // request may have gone out (a time-out, a dropped connection) throws its lost answer, so that
    // the writers read the prices back; one before it could be sent throws that it never left.
    [[nodiscard]] static QCoro::Task<> sendPatch(std::shared_ptr<GoogleAuthorizedClient> client, std::string url,
                                                 const Json& body);
    // The resource's own version (a one-time product's; not remembered), else the package's
    // remembered one, else the one convertRegionPrices answers for USD 1 (remembered). Only
    // conversions fill the memory, so subscriptions are written under a version Google gave for
    // writes, never one a one-time product was last written with.
    [[nodiscard]] QCoro::Task<std::string> currentRegionsVersion(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                 std::string packageName,
                                                                 std::optional<std::string> resourceVersion);

    // POST pricing:convertRegionPrices of USD 1 for the package: the regions it converts into, each
    // with its currency and the converted amount. Remembers them and the regions version the answer
    // names (when it names one) for the package.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> convertOneDollar(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                        std::string packageName);

    SecureTokenStore& tokenStore_;
    LocalAssetRepository& assets_;
    // Package name to the regions version convertRegionPrices last gave; lives as long as the
    // client.
    std::map<std::string, std::string> regionsVersions_;
    // Package name to the regions it sells in, as fetchSellingRegions last read them.
    std::map<std::string, std::vector<StorePrice>> sellingRegions_;
    HttpClient& http_;
    Sleeper& sleeper_;
    ErrorLogger& errorLogger_;
    QuentraService& quentraService_;
    GoogleApiEndpoints endpoints_;
    std::shared_ptr<GoogleTokenCache> tokens_;
    Liveness liveness_{"GooglePlayClient"};  // last, so that it dies first
};

}  // namespace ferrolin
