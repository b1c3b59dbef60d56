#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "models/apple_subscription_plan_availability.h"
#include "models/pricing_models_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_catalogue_sync.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_credentials.h"
#include "services/apple/apple_current_prices.h"
#include "services/apple/apple_introductory_offers.h"
#include "services/apple/apple_plan_availability.h"
#include "services/apple/apple_price_updater.h"
#include "services/apple/apple_resource_resolver.h"
#include "services/apple/apple_scheduled_price_changes.h"
#include "services/apple/apple_territory_ladders.h"
#include "services/apple/apple_transport.h"
#include "services/hosts.h"

namespace ferrolin {

class AssetBundle;
class Clock;
class ErrorLogger;
class HttpClient;
class LocalAssetRepository;
class QuentraService;
class SecureTokenStore;
class Sleeper;

// The one client of the App Store Connect API. Every public operation loads its connection's
// credentials afresh and sends all its requests through the transport with the tokens of its own
// AppleTokenSource, which signs anew before a token's ten minutes run out; credentials and tokens
// are never kept beyond the operation.
class AppStoreConnectClient : public AppleClient {
public:
    // The dependencies are not owned and must outlive the client. `localAssets` gives the
    // price-point ladders of the catalogue and of the price reads.
    AppStoreConnectClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger,
                          const Clock& clock, LocalAssetRepository& localAssets,
                          std::string apiBaseUrl = std::string(kAppStoreConnectApiBaseUrl),
                          std::string lookupBaseUrl = std::string(kAppStoreLookupBaseUrl));
    // A client that also writes prices: `assets` holds the built-in subscription price points and
    // `quentraService` receives the usage events of price writes.
    AppStoreConnectClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger,
                          const Clock& clock, LocalAssetRepository& localAssets, const AssetBundle& assets,
                          QuentraService& quentraService,
                          std::string apiBaseUrl = std::string(kAppStoreConnectApiBaseUrl),
                          std::string lookupBaseUrl = std::string(kAppStoreLookupBaseUrl));

    // Checks a key before a connection is saved: signs a token (a malformed key fails with the
    // invalid-key message) and makes one light authenticated GET. True on 200, false when either
    // id is empty or the API refuses the key (401, 403); any other failure propagates.
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string keyId, std::string issuerId,
                                                   std::string privateKey) override;

    // The catalogue of the connection (AppleCatalogueSync). When the attempt fails with an
    // authorization or agreement error and the connection id is not blank, the stored
    // credentials are saved again and one more attempt gives the outcome.
    [[nodiscard]] QCoro::Task<AppleFetchResult> fetchEntities(std::string connectionId) override;
    // Whether signing in again may cure the error: an AppleApiException that says so, or any
    // error whose text names a 401, a missing or expired agreement or NOT_AUTHORIZED.
    [[nodiscard]] static bool shouldRetryFetchEntitiesAfterReconnect(const std::exception_ptr& error);
    // Saves the connection's credentials (loadCredentials) again under its own keys, then under
    // the legacy keys, each write awaited before the next; nothing for a blank id. Failures of
    // the load or of a write propagate.
    [[nodiscard]] QCoro::Task<> reconnectUsingStoredCredentials(std::string connectionId);

    // Dispatch by kind (AppleCurrentPrices). Empty without a request for another platform and for
    // an entity without product and resource id; only loading and signing the credentials throw.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPricesOrFail(PricingEntity entity) override;

    // Dispatch by kind (AppleScheduledPriceChanges). Empty without a request for another
    // platform and for an entity without product and resource id; only loading and signing the
    // credentials throw.
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchUpcomingPriceChanges(PricingEntity entity) override;
    // (0, 0) without a request for another platform and for an entity without product and
    // resource id; otherwise AppleScheduledPriceChanges::revertOfKind.
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertUpcomingPriceChanges(PricingEntity entity, std::set<std::string> territories) override;

    // Empty without a request for any other product and for a reference without ids; the
    // credential, resolution and read errors propagate.
    [[nodiscard]] QCoro::Task<std::vector<AppleIntroductoryOffer>>
    fetchIntroductoryOffers(PricingEntity entity) override;
    // Throws UnsupportedOperationError for any other product, Exception "Missing subscription id
    // for <entity id>." when the subscription is not found, StateError on a client made without
    // price writing; otherwise AppleIntroductoryOffers::updateIntroductoryOffers.
    [[nodiscard]] QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, PricingEntity entity,
                             ProgressCallback onProgress, std::map<std::string, double> requestedPrices) override;

    // The first auto-renewable subscription and the first in-app purchase of the account stand
    // for their kinds' ladders (AppleLadderExporter), read with the connection's tokens.
    [[nodiscard]] QCoro::Task<ExportedAppleLadders> readPricePointLadders(std::string connectionId,
                                                                          std::vector<AppStoreTerritory> territories,
                                                                          LadderReadProgress progress,
                                                                          std::function<bool()> cancelled) override;

    // The connection's key id, issuer id and private key. A connection with any value of its own
    // uses only its own values; the legacy global entries serve only a connection that has none
    // (or a blank connection id), so one account's key never signs for another. Throws Exception
    // "Apple credentials not found. …" when any is missing or blank.
    [[nodiscard]] QCoro::Task<AppleCredentials> loadCredentials(std::string connectionId);

    // A compact ES256 token: header alg, kid, typ; claims iss, iat (now, whole seconds), exp
    // (iat + 600), aud "appstoreconnect-v1". Throws Exception "Invalid Apple .p8 private key
    // format. …" when the key cannot be read.
    [[nodiscard]] std::string generateJwt(std::string_view issuerId, std::string_view keyId,
                                          std::string_view privateKey) const;
    // The same with any clock.
    [[nodiscard]] static std::string signToken(const Clock& clock, std::string_view issuerId, std::string_view keyId,
                                               std::string_view privateKey);
    // The tokens of one operation: the connection's credentials signed afresh whenever the
    // token nears its end or the API answers 401 (once). Register it with the transport for the
    // operation's length and pass its first token.
    [[nodiscard]] QCoro::Task<std::shared_ptr<AppleTokenSource>> tokenSourceForConnection(std::string connectionId);
    // The token source of one operation, registered with the transport for as long as this lives.
    struct OperationTokens {
        std::shared_ptr<AppleTokenSource> source;
        AppleTransport::TokenSourceRegistration registration;

        // The token to pass with every request; the transport sends the source's current one.
        [[nodiscard]] const std::string& token() const { return source->firstToken(); }
    };
    // The connection's tokenSourceForConnection, registered with the transport.
    [[nodiscard]] QCoro::Task<OperationTokens> operationTokens(std::string connectionId);
    // The same for an operation on one product, whose store waits show on that product's write.
    [[nodiscard]] QCoro::Task<OperationTokens> operationTokens(PricingEntity entity);

    // A pasted private key as a PEM document: line ends unified, the body between its own
    // boundaries (or the whole text, under PRIVATE KEY boundaries) stripped of white space and
    // wrapped at 64 characters.
    [[nodiscard]] static std::string normalizePem(std::string_view text);
    // The text in lines of 64 characters, each ending with "\n"; empty text gives "".
    [[nodiscard]] static std::string wrapBase64(std::string_view text);

    // Writes the rows whose price changes, by the entity's kind, and gives each one's outcome
    // (ApplePriceUpdater::updatePrices). Throws StateError on a client made without price writing.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate) override;

    // The territories each plan type of an App Store auto-renewable subscription is available
    // in, ascending by plan type. Empty for any other entity (without reading credentials) and
    // when the subscription is not found; credential, resolution and load errors propagate.
    [[nodiscard]] QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
    fetchSubscriptionPlanAvailabilities(PricingEntity entity) override;

    // The requests of the client's operations.
    [[nodiscard]] AppleTransport& transport() { return transport_; }
    // The lookups of the resources behind entities, and the plan availability reader.
    [[nodiscard]] AppleResourceResolver& resourceResolver() { return resolver_; }
    [[nodiscard]] ApplePlanAvailability& planAvailability() { return planAvailability_; }
    // The territory ladders per entity type, loaded once for the client's life.
    [[nodiscard]] AppleTerritoryLadders& territoryLadders() { return ladders_; }
    [[nodiscard]] AppleCatalogueSync& catalogueSync() { return catalogue_; }
    [[nodiscard]] const std::string& lookupBaseUrl() const { return lookupBaseUrl_; }

private:
    [[nodiscard]] QCoro::Task<AppleFetchResult> fetchEntitiesOnce(std::string connectionId);
    // fetchCurrentPrices and fetchCurrentPricesOrFail, by what a failed request does.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> readCurrentPrices(PricingEntity entity,
                                                                         AppleReadFailures failures);
    // The legacy mirror of a connection's credentials, for installations that still read them.
    [[nodiscard]] QCoro::Task<> syncLegacyCredentials(AppleCredentials credentials);

    SecureTokenStore& tokenStore_;
    const Clock& clock_;
    AppleTransport transport_;
    AppleResourceResolver resolver_{transport_};
    ApplePlanAvailability planAvailability_{transport_};
    AppleTerritoryLadders ladders_;
    AppleCurrentPrices currentPrices_;
    AppleScheduledPriceChanges scheduledChanges_;
    AppleIntroductoryOffers introductoryOffers_{transport_, planAvailability_, clock_};
    std::string lookupBaseUrl_;
    AppleCatalogueSync catalogue_;
    std::unique_ptr<ApplePriceUpdater> priceUpdater_;  // after transport_, which it uses
    Liveness liveness_{"AppleClient"};                 // last, so that it dies first
};

}  // namespace ferrolin
