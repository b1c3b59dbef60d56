#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "models/apple_subscription_plan_availability.h"
#include "models/pricing_models_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_credentials.h"
#include "services/apple/apple_plan_availability.h"
#include "services/apple/apple_price_updater.h"
#include "services/apple/apple_resource_resolver.h"
#include "services/apple/apple_transport.h"
#include "services/hosts.h"

namespace ferrolin {

class AssetBundle;
class Clock;
class ErrorLogger;
class HttpClient;
class QuentraService;
class SecureTokenStore;
class Sleeper;

// The one client of the App Store Connect API. Every public operation loads its connection's
// credentials afresh, signs one ES256 token and sends all its requests through the transport
// with that token; credentials and tokens are never cached.
class AppleClient {
public:
    // The dependencies are not owned and must outlive the client.
    AppleClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger,
                const Clock& clock, std::string apiBaseUrl = std::string(kAppStoreConnectApiBaseUrl),
                std::string lookupBaseUrl = std::string(kAppStoreLookupBaseUrl));
    // A client that also writes prices: `assets` holds the built-in subscription price points and
    // `quentraService` receives the usage events of price writes.
    AppleClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger,
                const Clock& clock, const AssetBundle& assets, QuentraService& quentraService,
                std::string apiBaseUrl = std::string(kAppStoreConnectApiBaseUrl),
                std::string lookupBaseUrl = std::string(kAppStoreLookupBaseUrl));

    // Checks a key before a connection is saved: signs a token (a malformed key fails with the
    // invalid-key message) and makes one light authenticated GET. True on 200, false when either
    // id is empty or the API refuses the key (401, 403); any other failure propagates.
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string keyId, std::string issuerId, std::string privateKey);

    // The connection's key id, issuer id and private key, each from the connection's own entry
    // when it holds a non-blank value, else from the legacy global entry. Throws Exception
    // "Apple credentials not found. …" when any is missing or blank.
    [[nodiscard]] QCoro::Task<AppleCredentials> loadCredentials(std::string connectionId);
    [[nodiscard]] QCoro::Task<std::optional<std::string>>
    readCredentialToken(std::string connectionId, std::string legacyKey, std::string logicalName);

    // A compact ES256 token: header alg, kid, typ; claims iss, iat (now, whole seconds), exp
    // (iat + 600), aud "appstoreconnect-v1". Throws Exception "Invalid Apple .p8 private key
    // format. …" when the key cannot be read.
    [[nodiscard]] std::string generateJwt(std::string_view issuerId, std::string_view keyId,
                                          std::string_view privateKey) const;
    // The same with any clock.
    [[nodiscard]] static std::string signToken(const Clock& clock, std::string_view issuerId, std::string_view keyId,
                                               std::string_view privateKey);
    // The token of one operation: the connection's credentials (loadCredentials) signed afresh.
    [[nodiscard]] QCoro::Task<std::string> signedTokenForConnection(std::string connectionId);
    // The tokens of one long operation: the connection's credentials signed afresh whenever the
    // token nears its end or the API answers 401 (once). Register it with the transport for the
    // operation's length and pass its first token.
    [[nodiscard]] QCoro::Task<std::shared_ptr<AppleTokenSource>> tokenSourceForConnection(std::string connectionId);

    // A pasted private key as a PEM document: line ends unified, the body between its own
    // boundaries (or the whole text, under PRIVATE KEY boundaries) stripped of white space and
    // wrapped at 64 characters.
    [[nodiscard]] static std::string normalizePem(std::string_view text);
    // The text in lines of 64 characters, each ending with "\n"; empty text gives "".
    [[nodiscard]] static std::string wrapBase64(std::string_view text);

    // Writes the rows whose price changes, by the entity's kind, and gives each one's outcome
    // (ApplePriceUpdater::updatePrices). Throws StateError on a client made without price writing.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ApplePriceUpdater::ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate);

    // The territories each plan type of an App Store auto-renewable subscription is available
    // in, ascending by plan type. Empty for any other entity (without reading credentials) and
    // when the subscription is not found; credential, resolution and load errors propagate.
    [[nodiscard]] QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
    fetchSubscriptionPlanAvailabilities(PricingEntity entity);

    // The requests of the client's operations.
    [[nodiscard]] AppleTransport& transport() { return transport_; }
    // The lookups of the resources behind entities, and the plan availability reader.
    [[nodiscard]] AppleResourceResolver& resourceResolver() { return resolver_; }
    [[nodiscard]] ApplePlanAvailability& planAvailability() { return planAvailability_; }
    [[nodiscard]] const std::string& lookupBaseUrl() const { return lookupBaseUrl_; }

private:
    SecureTokenStore& tokenStore_;
    const Clock& clock_;
    AppleTransport transport_;
    AppleResourceResolver resolver_{transport_};
    ApplePlanAvailability planAvailability_{transport_};
    std::string lookupBaseUrl_;
    std::unique_ptr<ApplePriceUpdater> priceUpdater_;  // after transport_, which it uses
    Liveness liveness_{"AppleClient"};                 // last, so that it dies first
};

}  // namespace ferrolin
