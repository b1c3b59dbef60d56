/*
 * Signs App Store Connect tokens and carries out AppleClient's connection-level work: checking a
 * key, loading a connection's stored credentials, and handing price writes and plan-availability
 * reads to helper objects. Credentials are read per connection first and fall back to legacy
 * global keys; each is trimmed, and all three must be non-empty. Every token is an ES256 JWT valid
 * for ten minutes. It is signed with a key parsed from a PEM that normalizePem rebuilds from
 * whatever text was pasted. The price updater exists only when the second constructor is used.
 */
#include "services/apple/apple_client.h"

#include <regex>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "models/pricing_models.h"
#include "services/apple/apple_api_exception.h"
#include "services/security/compact_jws.h"
#include "services/security/es256_key.h"
#include "services/security/secure_token_store.h"

namespace ferrolin {
namespace {

// Added to the issue time as the "exp" claim, so a token lasts ten minutes from when it is signed.
constexpr std::int64_t kTokenLifetimeSeconds = 600;
// Base64 body lines are cut at 64 characters, the PEM line width.
constexpr std::size_t kPemLineLength = 64;
constexpr std::string_view kPrivateKeyLabel = "PRIVATE KEY";

std::string beginBoundary(std::string_view label)
{
    return "-----BEGIN " + std::string(label) + "-----";
}

std::string endBoundary(std::string_view label)
{
    return "-----END " + std::string(label) + "-----";
}

// Turns "\r\n" and a lone "\r" into "\n", so pasted keys split into lines the same way from any
// platform; for example "a\r\nb\rc" becomes "a\nb\nc".
std::string unifyLineEnds(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string pemDocument(std::string_view label, std::string_view body)
{
    // The body's whitespace is stripped and then re-wrapped, so a key pasted on one line or with
    // stray spaces comes out as a well-formed PEM.
    return beginBoundary(label) + "\n" + AppleClient::wrapBase64(removeWhitespace(body)) + endBoundary(label) + "\n";
}

// The body between a label's boundaries, when the text has both in order.
std::optional<std::pair<std::string, std::string>> labelledBody(const std::string& text)
{
    // The first begin boundary found supplies the label, and only an end boundary with that same
    // label, found after it, closes the body; text outside the pair is dropped.
    static const std::regex kBeginBoundary("-----BEGIN ([A-Z ]+)-----");
    std::smatch match;
    if (!std::regex_search(text, match, kBeginBoundary)) {
        return std::nullopt;
    }
    const std::string label = match[1].str();
    const auto bodyAt = static_cast<std::size_t>(match.position(0) + match.length(0));
    const std::size_t endAt = text.find(endBoundary(label), bodyAt);
    if (endAt == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{label, text.substr(bodyAt, endAt - bodyAt)};
}

// One app is enough to prove that the key is accepted.
QueryParameters lightQuery()
{
    return {{"limit", "1"}};
}

Es256Key readPrivateKey(std::string_view privateKey)
{
    try {
        // Any parse failure becomes a message describing the expected header and footer, with the
        // underlying error text appended.
        return Es256Key::fromPem(AppleClient::normalizePem(privateKey));
    } catch (const std::exception& e) {
        throw Exception("Invalid Apple .p8 private key format. Ensure it includes the full PEM header and footer ("
                        + beginBoundary(kPrivateKeyLabel) + " / " + endBoundary(kPrivateKeyLabel)
                        + ") and try again. Details: " + errorText(e));
    }
}

}  // namespace

// Built this way the client has no price updater, so updatePrices throws StateError.
AppleClient::AppleClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger,
                         const Clock& clock, std::string apiBaseUrl, std::string lookupBaseUrl)
    : tokenStore_(tokenStore)
    , clock_(clock)
    , transport_(http, sleeper, errorLogger, std::move(apiBaseUrl))
    , lookupBaseUrl_(std::move(lookupBaseUrl))
{ }

AppleClient::AppleClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger,
                         const Clock& clock, const AssetBundle& assets, QuentraService& quentraService,
                         std::string apiBaseUrl, std::string lookupBaseUrl)
    : AppleClient(tokenStore, http, sleeper, errorLogger, clock, std::move(apiBaseUrl), std::move(lookupBaseUrl))
{
    // The updater is given this client, so its writes go through the same credentials and
    // transport.
    priceUpdater_ = std::make_unique<ApplePriceUpdater>(*this, assets, quentraService, sleeper, clock);
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleClient::updatePrices(PricingEntity entity, ApplePriceUpdater::ProgressCallback onProgress,
                          bool preserveCurrentPrice, std::vector<TerritoryPricing> rows, DateTime startDate)
{
    if (!priceUpdater_) {
        throw StateError("This AppleClient was created without price writing.");
    }
    co_return co_await priceUpdater_->updatePrices(std::move(entity), std::move(onProgress), preserveCurrentPrice,
                                                   std::move(rows), startDate);
}

QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
AppleClient::fetchSubscriptionPlanAvailabilities(PricingEntity entity)
{
    // Only Apple auto-renewable subscriptions have plan availability; anything else returns empty
    // before any credentials are read.
    if (entity.platform != StorePlatform::apple || entity.type != EntityType::subscription) {
        co_return std::vector<AppleSubscriptionPlanAvailability>{};
    }
    const EntityReference reference = parseEntityReference(entity);
    // A missing connection id becomes "", which readCredentialToken trims to empty and answers
    // from the legacy keys alone.
    const std::string token = co_await signedTokenForConnection(entity.connectionId.value_or(""));
    const std::optional<std::string> subscriptionId
        = co_await resolver_.resolveSubscriptionId(entity, token, reference);
    // A subscription that cannot be resolved gives an empty list rather than an error.
    if (!subscriptionId) {
        co_return std::vector<AppleSubscriptionPlanAvailability>{};
    }
    const SubscriptionPlanAvailabilitySnapshot snapshot
        = co_await planAvailability_.fetchSubscriptionPlanAvailabilitySnapshot(false, token, *subscriptionId);
    co_return snapshot.plans;
}

QCoro::Task<bool> AppleClient::testConnection(std::string keyId, std::string issuerId, std::string privateKey)
{
    // Empty ids return false without signing, but a malformed private key still throws from
    // generateJwt instead of returning false.
    if (keyId.empty() || issuerId.empty()) {
        co_return false;
    }
    const std::string token = generateJwt(issuerId, keyId, privateKey);
    bool refused = false;
    try {
        // The answer is discarded; only whether the request is accepted matters.
        co_await transport_.getJson(token, "/v1/apps", okOnly(), lightQuery());
    } catch (const AppleApiException& e) {
        // Only 401 and 403 count as a refused key; any other status or transport failure
        // propagates to the caller.
        if (e.statusCode() != 401 && e.statusCode() != 403) {
            throw;
        }
        refused = true;
    }
    co_return !refused;
}

QCoro::Task<AppleCredentials> AppleClient::loadCredentials(std::string connectionId)
{
    const std::optional<std::string> keyId = co_await readCredentialToken(connectionId, "apple_key_id", "key_id");
    const std::optional<std::string> issuerId
        = co_await readCredentialToken(connectionId, "apple_issuer_id", "issuer_id");
    const std::optional<std::string> privateKey
        = co_await readCredentialToken(connectionId, "apple_private_key", "private_key");
    AppleCredentials credentials{.keyId = trim(keyId.value_or("")),
                                 .issuerId = trim(issuerId.value_or("")),
                                 .privateKey = trim(privateKey.value_or(""))};
    // A connection lacking any one of the three values is treated as having no credentials at all.
    if (credentials.keyId.empty() || credentials.issuerId.empty() || credentials.privateKey.empty()) {
        throw Exception("Apple credentials not found. Please open Connections and save your API Key ID, "
                        "Issuer ID, and Private Key.");
    }
    co_return credentials;
}

QCoro::Task<std::optional<std::string>> AppleClient::readCredentialToken(std::string connectionId,
                                                                         std::string legacyKey, std::string logicalName)
{
    const std::string id = trim(connectionId);
    // A blank per-connection value falls through to the legacy key, just like a missing one.
    if (!id.empty()) {
        std::optional<std::string> value
            = co_await tokenStore_.readConnectionToken(id, logicalName, StorePlatform::apple);
        if (value && !isBlank(*value)) {
            co_return value;
        }
    }
    co_return co_await tokenStore_.readToken(std::move(legacyKey));
}

std::string AppleClient::generateJwt(std::string_view issuerId, std::string_view keyId,
                                     std::string_view privateKey) const
{
    // Microseconds are truncated to whole seconds, as the "iat" and "exp" claims take seconds.
    const std::int64_t issuedAt = clock_.now().microsecondsSinceEpoch() / 1'000'000;
    const Es256Key key = readPrivateKey(privateKey);
    const Json header{{"alg", "ES256"}, {"kid", std::string(keyId)}, {"typ", "JWT"}};
    const Json claims{{"iss", std::string(issuerId)},
                      {"iat", issuedAt},
                      {"exp", issuedAt + kTokenLifetimeSeconds},
                      {"aud", "appstoreconnect-v1"}};
    return compactJwsEs256(header, claims, key);
}

QCoro::Task<std::string> AppleClient::signedTokenForConnection(std::string connectionId)
{
    const AppleCredentials credentials = co_await loadCredentials(std::move(connectionId));
    co_return generateJwt(credentials.issuerId, credentials.keyId, credentials.privateKey);
}

std::string AppleClient::normalizePem(std::string_view text)
{
    // A labelled block keeps its own label; text with no complete boundary pair is taken as a bare
    // base64 body and labelled "PRIVATE KEY".
    const std::string unified = trim(unifyLineEnds(text));
    if (const auto labelled = labelledBody(unified)) {
        return pemDocument(labelled->first, labelled->second);
    }
    return pemDocument(kPrivateKeyLabel, unified);
}

// For example, 130 characters give lines of 64, 64 and 2, each ending in "\n"; empty text gives an
// empty string.
std::string AppleClient::wrapBase64(std::string_view text)
{
    std::string wrapped;
    for (std::size_t at = 0; at < text.size(); at += kPemLineLength) {
        wrapped += text.substr(at, kPemLineLength);
        wrapped += '\n';
    }
    return wrapped;
}

}  // namespace ferrolin
