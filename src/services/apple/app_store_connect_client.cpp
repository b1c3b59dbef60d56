/*
 * Talks to App Store Connect by signing short-lived ES256 tokens from a connection's stored key
 * and passing them to helper readers and writers for the catalogue, current and scheduled prices,
 * introductory offers and plan availability. Each operation loads credentials, wraps them in an
 * AppleTokenSource registered with the shared transport, keeps both in OperationTokens while it
 * runs, and then delegates. Most reads return an empty result for a non-Apple or id-less entity
 * instead of failing. Pasted private keys go through normalizePem, which rebuilds a canonical PEM
 * document before the key is parsed. After each suspension a liveness token is checked before
 * members are used again.
 */
#include "services/apple/app_store_connect_client.h"

#include <array>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/product_write_operation.h"
#include "models/pricing_models.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_log.h"
#include "services/apple/unsupported_operation_error.h"
#include "services/security/compact_jws.h"
#include "services/security/connection_credential_keys.h"
#include "services/security/es256_key.h"
#include "services/security/secure_token_store.h"

namespace ferrolin {
namespace {

// Tokens expire this many seconds after they are issued; for example, iat 1000 gives exp 1600.
constexpr std::int64_t kTokenLifetimeSeconds = 600;
// The values of a connection's key and the legacy global entries that mirror them, in one order.
constexpr const auto& kCredentialNames = kAppleCredentialNames;
constexpr const auto& kLegacyCredentialKeys = kAppleLegacyCredentialKeys;
// PEM bodies are wrapped at this width.
constexpr std::size_t kPemLineLength = 64;
constexpr std::string_view kPrivateKeyLabel = "PRIVATE KEY";
// Far beyond any real label ("ENCRYPTED PRIVATE KEY" has 21 letters).
constexpr std::size_t kMaxPemLabelLength = 64;

std::string beginBoundary(std::string_view label)
{
    return "-----BEGIN " + std::string(label) + "-----";
}

std::string endBoundary(std::string_view label)
{
    return "-----END " + std::string(label) + "-----";
}

std::string unifyLineEnds(std::string_view text)
{
    // Turns "\r\n" and a lone "\r" into "\n"; for example, "a\r\nb\rc" becomes "a\nb\nc". The
    // extra ++i skips the "\n" of a pair.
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
    // Removes all whitespace from the body, wraps it at 64 characters and frames it with the
    // boundaries. wrapBase64 ends every line with "\n", so the END line follows directly, and an
    // empty body gives just the two boundary lines.
    return beginBoundary(label) + "\n" + AppStoreConnectClient::wrapBase64(removeWhitespace(body)) + endBoundary(label)
        + "\n";
}

// A label of upper-case words after "-----BEGIN " and before "-----", at the first place
// where one stands. Read by a plain scan: a pasted text is outside input, and a pattern
// matcher recurses once per letter of an endless label.
std::optional<std::pair<std::string, std::size_t>> beginLabel(const std::string& text)
{
    constexpr std::string_view kBegin = "-----BEGIN ";
    constexpr std::string_view kDashes = "-----";
    // Every occurrence of "-----BEGIN " is tried in turn, so one candidate that fails does not end
    // the search.
    for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        const std::size_t labelAt = at + kBegin.size();
        std::size_t labelEnd = labelAt;
        // The scan may run one letter past the limit and then stops, so a 65-letter label is read
        // to length 65 and rejected below; the work per candidate stays bounded.
        while (labelEnd < text.size() && labelEnd - labelAt <= kMaxPemLabelLength
               && ((text[labelEnd] >= 'A' && text[labelEnd] <= 'Z') || text[labelEnd] == ' ')) {
            ++labelEnd;
        }
        // Rejects an empty label or one not directly followed by five dashes; for example,
        // "-----BEGIN private key-----" has no upper-case letter at the start and is skipped.
        if (labelEnd > labelAt && labelEnd - labelAt <= kMaxPemLabelLength
            && text.compare(labelEnd, kDashes.size(), kDashes) == 0) {
            // Returns the label and the index just past its closing dashes, where the body begins.
            return std::pair{text.substr(labelAt, labelEnd - labelAt), labelEnd + kDashes.size()};
        }
    }
    return std::nullopt;
}

// The body between a label's boundaries, when the text has both in order.
std::optional<std::pair<std::string, std::string>> labelledBody(const std::string& text)
{
    const auto begin = beginLabel(text);
    if (!begin) {
        return std::nullopt;
    }
    const auto& [label, bodyAt] = *begin;
    // The END boundary must repeat the same label and come after BEGIN. Without it the text counts
    // as unlabelled and normalizePem uses all of it as the body.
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
        // Any parse failure becomes an Exception that names the expected boundaries and keeps the
        // original error text, so the user learns how to fix the pasted key.
        return Es256Key::fromPem(AppStoreConnectClient::normalizePem(privateKey));
    } catch (const std::exception& e) {
        throw Exception("Invalid Apple .p8 private key format. Ensure it includes the full PEM header and footer ("
                        + beginBoundary(kPrivateKeyLabel) + " / " + endBoundary(kPrivateKeyLabel)
                        + ") and try again. Details: " + errorText(e));
    }
}

// The credential values in the order of kCredentialNames and kLegacyCredentialKeys.
std::array<std::string, 3> credentialValues(const AppleCredentials& credentials)
{
    // Index 0 is the key id, 1 the issuer id and 2 the private key, the same order loadCredentials
    // fills values in.
    return {credentials.keyId, credentials.issuerId, credentials.privateKey};
}

// The reference of an Apple product that names it; none for another store's product, and none
// (logged as "<operation>: missing product/resource id for <entity id>") without ids.
std::optional<EntityReference> readableReference(const PricingEntity& entity, std::string_view operation)
{
    if (entity.platform != StorePlatform::apple) {
        return std::nullopt;
    }
    EntityReference reference = parseEntityReference(entity);
    // An Apple entity needs at least one of the two ids to be readable.
    if (!reference.hasProductId() && !reference.hasResourceId()) {
        logInfo(kAppleLogComponent, std::string(operation) + ": missing product/resource id for " + entity.id);
        return std::nullopt;
    }
    return reference;
}

}  // namespace

AppStoreConnectClient::AppStoreConnectClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper,
                                             ErrorLogger& errorLogger, const Clock& clock,
                                             LocalAssetRepository& localAssets, std::string apiBaseUrl,
                                             std::string lookupBaseUrl)
    : tokenStore_(tokenStore)
    , clock_(clock)
    , transport_(http, sleeper, errorLogger, std::move(apiBaseUrl))
    , ladders_(localAssets)
    , currentPrices_(transport_, resolver_, ladders_, clock)
    , scheduledChanges_(transport_, resolver_, ladders_, clock)
    , lookupBaseUrl_(std::move(lookupBaseUrl))
    , catalogue_(transport_, http, localAssets, clock, lookupBaseUrl_)
{ }

AppStoreConnectClient::AppStoreConnectClient(SecureTokenStore& tokenStore, HttpClient& http, Sleeper& sleeper,
                                             ErrorLogger& errorLogger, const Clock& clock,
                                             LocalAssetRepository& localAssets, const AssetBundle& assets,
                                             QuentraService& quentraService, std::string apiBaseUrl,
                                             std::string lookupBaseUrl)
    : AppStoreConnectClient(tokenStore, http, sleeper, errorLogger, clock, localAssets, std::move(apiBaseUrl),
                            std::move(lookupBaseUrl))
{
    // Only this form can write prices; it hands the price updater this client, so writes use the
    // same token and transport path.
    priceUpdater_ = std::make_unique<ApplePriceUpdater>(*this, assets, localAssets, quentraService, sleeper, clock);
}

QCoro::Task<AppleFetchResult> AppStoreConnectClient::fetchEntities(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const std::string id = trim(connectionId);
    // The exception is kept and handled after the try, because co_await is not allowed inside a
    // catch handler and the retry has to await.
    std::exception_ptr failure;
    try {
        co_return co_await fetchEntitiesOnce(id);
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        failure = std::current_exception();
    }
    alive.check();
    // A blank connection id or an error that is not recognised is rethrown unchanged. Otherwise
    // the stored credentials are rewritten and exactly one more try is made, and a failure there
    // propagates.
    if (id.empty() || !shouldRetryFetchEntitiesAfterReconnect(failure)) {
        std::rethrow_exception(failure);
    }
    logWarning(kAppleLogComponent,
               "ASC fetchEntities failed with a reconnectable auth/agreement error for connection " + id
                   + ". Reconnecting from stored credentials and retrying once. " + errorText(failure));
    co_await reconnectUsingStoredCredentials(id);
    alive.check();
    co_return co_await fetchEntitiesOnce(id);
}

QCoro::Task<AppleFetchResult> AppStoreConnectClient::fetchEntitiesOnce(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(std::move(connectionId));
    alive.check();
    co_return co_await catalogue_.fetchCatalogue(tokens.token());
}

bool AppStoreConnectClient::shouldRetryFetchEntitiesAfterReconnect(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        return e.isReconnectRecoverable();
    } catch (...) {
        const std::string text = errorText(std::current_exception());
        // AppleApiException decides for itself. Any other error counts when its text contains
        // "HTTP 401" in any letter case, so "http 401 unauthorized" qualifies, or when it names a
        // missing agreement or authorization.
        return contains(toUpperAscii(text), "HTTP 401") || namesMissingAgreementOrAuthorization(text);
    }
}

QCoro::Task<> AppStoreConnectClient::reconnectUsingStoredCredentials(std::string connectionId)
{
    const std::string id = trim(connectionId);
    if (id.empty()) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    // Reads the connection's own values, or the legacy ones when it has none, and writes them back
    // to both places so they hold the same set. loadCredentials throws when a value is missing,
    // and then nothing is written.
    const AppleCredentials credentials = co_await loadCredentials(id);
    alive.check();
    const std::array<std::string, 3> values = credentialValues(credentials);
    // Writes one value at a time in key order; if one save throws, the earlier ones stay written.
    for (std::size_t i = 0; i < values.size(); ++i) {
        co_await tokenStore_.saveConnectionToken(id, kCredentialNames.at(i), StorePlatform::apple, values.at(i));
        alive.check();
    }
    co_await syncLegacyCredentials(credentials);
}

QCoro::Task<> AppStoreConnectClient::syncLegacyCredentials(AppleCredentials credentials)
{
    const Liveness::Token alive = liveness_.token();
    const std::array<std::string, 3> values = credentialValues(credentials);
    for (std::size_t i = 0; i < values.size(); ++i) {
        co_await tokenStore_.saveToken(kLegacyCredentialKeys.at(i), values.at(i));
        alive.check();
    }
}

QCoro::Task<std::vector<StorePrice>> AppStoreConnectClient::fetchCurrentPrices(PricingEntity entity)
{
    // Both public reads share readCurrentPrices and differ only in the failure mode, which picks
    // fetchPricesOfKind or fetchPricesOfKindOrFail.
    co_return co_await readCurrentPrices(std::move(entity), AppleReadFailures::logged);
}

QCoro::Task<std::vector<StorePrice>> AppStoreConnectClient::fetchCurrentPricesOrFail(PricingEntity entity)
{
    co_return co_await readCurrentPrices(std::move(entity), AppleReadFailures::propagate);
}

QCoro::Task<std::vector<StorePrice>> AppStoreConnectClient::readCurrentPrices(PricingEntity entity,
                                                                              AppleReadFailures failures)
{
    // A non-Apple or id-less entity gives an empty list before any credential is loaded.
    const std::optional<EntityReference> found = readableReference(entity, "fetchCurrentPrices");
    if (!found) {
        co_return std::vector<StorePrice>{};
    }
    const EntityReference reference = *found;
    logInfo(kAppleLogComponent,
            "fetchCurrentPrices: type=" + std::string(name(entity.type)) + " productId="
                + reference.productId.value_or("") + " resourceId=" + reference.resourceId.value_or(""));
    const Liveness::Token alive = liveness_.token();
    // The entity form also tags the token source's wait budget with the entity's price-update
    // operation id.
    const OperationTokens tokens = co_await operationTokens(entity);
    alive.check();
    const std::string& token = tokens.token();
    // appId is read into bundleId before entity is moved into the call, because the order in which
    // arguments are evaluated is unspecified.
    const std::string bundleId = entity.appId();
    if (failures == AppleReadFailures::propagate) {
        co_return co_await currentPrices_.fetchPricesOfKindOrFail(std::move(entity), bundleId, token, reference);
    }
    co_return co_await currentPrices_.fetchPricesOfKind(std::move(entity), bundleId, token, reference);
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>>
AppStoreConnectClient::fetchUpcomingPriceChanges(PricingEntity entity)
{
    const std::optional<EntityReference> found = readableReference(entity, "fetchUpcomingPriceChanges");
    if (!found) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    const EntityReference reference = *found;
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(entity);
    alive.check();
    const std::string& token = tokens.token();
    const std::string bundleId = entity.appId();
    co_return co_await scheduledChanges_.fetchUpcomingOfKind(std::move(entity), bundleId, token, reference);
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult>
AppStoreConnectClient::revertUpcomingPriceChanges(PricingEntity entity, std::set<std::string> territories)
{
    const std::optional<EntityReference> found = readableReference(entity, "revertUpcomingPriceChanges");
    if (!found) {
        co_return AppleRevertUpcomingPriceChangesResult{};
    }
    const EntityReference reference = *found;
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(entity);
    alive.check();
    const std::string& token = tokens.token();
    const std::string bundleId = entity.appId();
    co_return co_await scheduledChanges_.revertOfKind(std::move(entity), bundleId, token, reference,
                                                      std::move(territories));
}

QCoro::Task<std::vector<AppleIntroductoryOffer>> AppStoreConnectClient::fetchIntroductoryOffers(PricingEntity entity)
{
    // Only Apple subscriptions have introductory offers here. Any other entity, one without ids,
    // or one whose subscription id cannot be resolved gives an empty list instead of an error.
    if (entity.platform != StorePlatform::apple || entity.type != EntityType::subscription) {
        co_return std::vector<AppleIntroductoryOffer>{};
    }
    const EntityReference reference = parseEntityReference(entity);
    if (!reference.hasProductId() && !reference.hasResourceId()) {
        co_return std::vector<AppleIntroductoryOffer>{};
    }
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(entity);
    alive.check();
    const std::string& token = tokens.token();
    const std::optional<std::string> subscriptionId
        = co_await resolver_.resolveSubscriptionId(entity, token, reference);
    alive.check();
    if (!subscriptionId) {
        co_return std::vector<AppleIntroductoryOffer>{};
    }
    co_return co_await introductoryOffers_.fetchIntroductoryOffers(token, *subscriptionId);
}

QCoro::Task<AppleIntroductoryOfferUpdateResult>
AppStoreConnectClient::updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, PricingEntity entity,
                                                ProgressCallback onProgress,
                                                std::map<std::string, double> requestedPrices)
{
    // Unlike the read, an unsupported entity throws here, and so does a client without price
    // writing, before any token is made.
    if (entity.platform != StorePlatform::apple || entity.type != EntityType::subscription) {
        throw UnsupportedOperationError(
            "Introductory offers are only supported for Apple auto-renewable subscriptions.");
    }
    if (!priceUpdater_) {
        throw StateError("This AppleClient was created without price writing.");
    }
    const EntityReference reference = parseEntityReference(entity);
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(entity);
    alive.check();
    const std::string& token = tokens.token();
    const std::optional<std::string> subscriptionId
        = co_await resolver_.resolveSubscriptionId(entity, token, reference);
    alive.check();
    // An unresolved or empty subscription id is an error for a write.
    if (!subscriptionId || subscriptionId->empty()) {
        throw Exception("Missing subscription id for " + entity.id + ".");
    }
    // The price updater's static price points are loaded before the offers are written.
    priceUpdater_->staticPricePoints().ensureStaticPricePointsLoaded();
    co_return co_await introductoryOffers_.updateIntroductoryOffers(std::move(configuration), token, *subscriptionId,
                                                                    std::move(onProgress), std::move(requestedPrices));
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppStoreConnectClient::updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                                    std::vector<TerritoryPricing> rows, DateTime startDate)
{
    if (!priceUpdater_) {
        throw StateError("This AppStoreConnectClient was created without price writing.");
    }
    co_return co_await priceUpdater_->updatePrices(std::move(entity), std::move(onProgress), preserveCurrentPrice,
                                                   std::move(rows), startDate);
}

QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
AppStoreConnectClient::fetchSubscriptionPlanAvailabilities(PricingEntity entity)
{
    // Unlike fetchIntroductoryOffers, this does not filter out an entity without ids; the resolver
    // decides, and an unresolved id gives an empty list.
    if (entity.platform != StorePlatform::apple || entity.type != EntityType::subscription) {
        co_return std::vector<AppleSubscriptionPlanAvailability>{};
    }
    const EntityReference reference = parseEntityReference(entity);
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(entity);
    alive.check();
    const std::string& token = tokens.token();
    const std::optional<std::string> subscriptionId
        = co_await resolver_.resolveSubscriptionId(entity, token, reference);
    alive.check();
    if (!subscriptionId) {
        co_return std::vector<AppleSubscriptionPlanAvailability>{};
    }
    const SubscriptionPlanAvailabilitySnapshot snapshot
        = co_await planAvailability_.fetchSubscriptionPlanAvailabilitySnapshot(false, token, *subscriptionId);
    co_return snapshot.plans;
}

QCoro::Task<bool> AppStoreConnectClient::testConnection(std::string keyId, std::string issuerId, std::string privateKey)
{
    // An empty key id or issuer id answers false without a request. A private key that cannot be
    // parsed throws from generateJwt instead of answering false.
    if (keyId.empty() || issuerId.empty()) {
        co_return false;
    }
    const std::string token = generateJwt(issuerId, keyId, privateKey);
    bool refused = false;
    try {
        // Alone: joining another request would answer for another key.
        co_await transport_.getJsonUnshared(token, "/v1/apps", okOnly(), lightQuery());
    } catch (const AppleApiException& e) {
        // Only 401 and 403 mean the key was refused. Any other API error is rethrown, so a network
        // or server fault is not mistaken for bad credentials.
        if (e.statusCode() != 401 && e.statusCode() != 403) {
            throw;
        }
        refused = true;
    }
    co_return !refused;
}

QCoro::Task<AppleCredentials> AppStoreConnectClient::loadCredentials(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const std::string id = trim(connectionId);
    std::vector<std::string> values;
    bool hasOwn = false;
    // The connection's own values win as soon as any one of them is non-empty; the legacy entries
    // are read only when all are empty or the id is blank. For example, an own key id with an
    // empty issuer id does not fall back, and the check below fails.
    if (!id.empty()) {
        for (const char* name : kCredentialNames) {
            const std::optional<std::string> value
                = co_await tokenStore_.readConnectionToken(id, name, StorePlatform::apple);
            alive.check();
            values.push_back(trim(value.value_or("")));
            hasOwn = hasOwn || !values.back().empty();
        }
    }
    if (!hasOwn) {
        values.clear();
        for (const char* legacyKey : kLegacyCredentialKeys) {
            const std::optional<std::string> value = co_await tokenStore_.readToken(legacyKey);
            alive.check();
            values.push_back(trim(value.value_or("")));
        }
    }
    AppleCredentials credentials{.keyId = values[0], .issuerId = values[1], .privateKey = values[2]};
    // All three values are required after trimming; otherwise the user is told to save them in
    // Connections.
    if (credentials.keyId.empty() || credentials.issuerId.empty() || credentials.privateKey.empty()) {
        throw Exception("Apple credentials not found. Please open Connections and save your API Key ID, "
                        "Issuer ID, and Private Key.");
    }
    co_return credentials;
}

std::string AppStoreConnectClient::generateJwt(std::string_view issuerId, std::string_view keyId,
                                               std::string_view privateKey) const
{
    return signToken(clock_, issuerId, keyId, privateKey);
}

std::string AppStoreConnectClient::signToken(const Clock& clock, std::string_view issuerId, std::string_view keyId,
                                             std::string_view privateKey)
{
    // iat is whole seconds, truncated from microseconds; for example, 2 500 000 µs gives iat 2 and
    // exp 602.
    const std::int64_t issuedAt = clock.now().microsecondsSinceEpoch() / 1'000'000;
    // The key is parsed again for each token, so a bad key throws at signing time, not when the
    // source is made.
    const Es256Key key = readPrivateKey(privateKey);
    const Json header{{"alg", "ES256"}, {"kid", std::string(keyId)}, {"typ", "JWT"}};
    const Json claims{{"iss", std::string(issuerId)},
                      {"iat", issuedAt},
                      {"exp", issuedAt + kTokenLifetimeSeconds},
                      {"aud", "appstoreconnect-v1"}};
    return compactJwsEs256(header, claims, key);
}

QCoro::Task<std::shared_ptr<AppleTokenSource>> AppStoreConnectClient::tokenSourceForConnection(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const AppleCredentials credentials = co_await loadCredentials(std::move(connectionId));
    alive.check();
    const Clock& clock = clock_;
    // The lambda copies the credentials and refers to the client's Clock, so every token the
    // source asks for is signed anew with the current time; that Clock must outlive the source.
    co_return std::make_shared<AppleTokenSource>(clock, [&clock, credentials] {
        return signToken(clock, credentials.issuerId, credentials.keyId, credentials.privateKey);
    });
}

QCoro::Task<AppStoreConnectClient::OperationTokens> AppStoreConnectClient::operationTokens(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    std::shared_ptr<AppleTokenSource> source = co_await tokenSourceForConnection(std::move(connectionId));
    alive.check();
    // The registration makes this source known to the transport. It travels with the source in
    // OperationTokens for as long as the caller keeps that value.
    AppleTransport::TokenSourceRegistration registration = transport_.registerTokenSource(source);
    co_return OperationTokens{.source = std::move(source), .registration = std::move(registration)};
}

QCoro::Task<AppStoreConnectClient::OperationTokens> AppStoreConnectClient::operationTokens(PricingEntity entity)
{
    const Liveness::Token alive = liveness_.token();
    OperationTokens tokens = co_await operationTokens(entity.connectionId.value_or(""));
    alive.check();
    tokens.source->waitBudget()->setOwner(priceUpdateOperationId(entity));
    co_return tokens;
}

QCoro::Task<ExportedAppleLadders>
AppStoreConnectClient::readPricePointLadders(std::string connectionId, std::vector<AppStoreTerritory> territories,
                                             LadderReadProgress progress, std::function<bool()> cancelled)
{
    const Liveness::Token alive = liveness_.token();
    const OperationTokens tokens = co_await operationTokens(std::move(connectionId));
    alive.check();
    AppleLadderExporter exporter(transport_);
    // Finds the products first; the ladder export then reads prices for those products only.
    const AppleLadderProducts products = co_await exporter.findProducts(tokens.token(), std::nullopt, std::nullopt);
    alive.check();
    AppleLadderExporter::Progress perTerritory;
    if (progress) {
        // Adapts the caller's two-number progress by dropping the territory name. Without a
        // progress callback, perTerritory stays empty.
        perTerritory = [progress](std::size_t done, std::size_t total, const std::string&) { progress(done, total); };
    }
    // A named task: GCC 12 destroys temporaries of an awaiting expression twice when it throws.
    QCoro::Task<ExportedAppleLadders> reading = exporter.exportLadders(tokens.token(), products, std::move(territories),
                                                                       std::move(perTerritory), std::move(cancelled));
    co_return co_await std::move(reading);
}

std::string AppStoreConnectClient::normalizePem(std::string_view text)
{
    // Line ends are unified before trimming, so a "\r" at either end is removed too.
    const std::string unified = trim(unifyLineEnds(text));
    if (const auto labelled = labelledBody(unified)) {
        // A labelled text keeps its own label and only its body, such as an "EC PRIVATE KEY"
        // block, and anything outside the boundaries is dropped. Unlabelled text is taken as a
        // bare PRIVATE KEY body.
        return pemDocument(labelled->first, labelled->second);
    }
    return pemDocument(kPrivateKeyLabel, unified);
}

std::string AppStoreConnectClient::wrapBase64(std::string_view text)
{
    std::string wrapped;
    // Cuts the text into 64-character lines, each ending in "\n"; for example, 130 characters give
    // lines of 64, 64 and 2, and empty input gives an empty string.
    for (std::size_t at = 0; at < text.size(); at += kPemLineLength) {
        wrapped += text.substr(at, kPemLineLength);
        wrapped += '\n';
    }
    return wrapped;
}

}  // namespace ferrolin
