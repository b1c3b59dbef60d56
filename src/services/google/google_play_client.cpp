#include "services/google/google_play_client.h"

#include <set>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_authorized_client.h"
#include "services/google/google_service_account.h"
#include "services/google/google_token_cache.h"
#include "services/http/http_error.h"
#include "services/security/connection_credential_keys.h"
#include "services/security/secure_token_store.h"
#include "services/support/error_logger.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = "GoogleClient";
constexpr std::string_view kPkcs8BeginMarker = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kServiceAccountTokenName = kGoogleServiceAccountName;
constexpr std::string_view kServiceAccountLegacyKey = kGoogleServiceAccountLegacyKey;

// A package name of a Reporting API app: "packageName", else "name" without its "apps/" prefix.
std::string packageNameOf(const Json& app)
{
    std::string name = trim(textOrNumber(app.value("packageName", Json())).value_or(""));
    if (!name.empty()) {
        return name;
    }
    name = trim(textOrNumber(app.value("name", Json())).value_or(""));
    return name.starts_with("apps/") ? trim(name.substr(5)) : name;
}

UrlQuery searchQuery(std::string_view pageSize, const std::string& pageToken)
{
    UrlQuery query{{"pageSize", std::string(pageSize)}};
    if (!pageToken.empty()) {
        query.emplace_back("pageToken", pageToken);
    }
    return query;
}

HttpRequest getRequest(std::string url)
{
    return HttpRequest{.method = "GET", .url = std::move(url)};
}

std::string shownOrEmpty(const std::string& value)
{
    return value.empty() ? "(empty)" : value;
}

// Logs what a connection test checks of the key file (never the key itself), then the line of the
// first member check that fails, and gives whether all passed.
bool hasWellFormedMembers(const Json& keyFile)
{
    const auto text = [&](std::string_view key) { return optionalString(keyFile, key).value_or(""); };
    const std::string type = text("type");
    const std::string clientEmail = text("client_email");
    const std::string privateKey = text("private_key");
    const std::string tokenUri = text("token_uri");
    const std::string projectId = text("project_id");
    logInfo(kLog, "Google Service Account validation:");
    logInfo(kLog, "  type: " + type);
    logInfo(kLog, "  client_email: " + shownOrEmpty(clientEmail));
    logInfo(kLog, "  project_id: " + shownOrEmpty(projectId));
    logInfo(kLog, "  private_key length: " + std::to_string(privateKey.size()));
    if (type != "service_account") {
        logError(kLog, "ERROR: type is not \"service_account\"");
        return false;
    }
    if (clientEmail.empty() || !contains(clientEmail, "@")) {
        logError(kLog, "ERROR: client_email is invalid");
        return false;
    }
    if (privateKey.empty() || !contains(privateKey, kPkcs8BeginMarker)) {
        logError(kLog, "ERROR: private_key is missing or invalid");
        return false;
    }
    if (tokenUri.empty()) {
        logError(kLog, "ERROR: token_uri is empty");
        return false;
    }
    return true;
}

// One app of the account, to prove the Reporting API answers; gives that app's package name so
// the Android Publisher probe has a package the account reaches.
QCoro::Task<std::optional<std::string>> probeReporting(std::shared_ptr<GoogleAuthorizedClient> client)
{
    std::optional<std::string> packageName;
    try {
        const HttpResponse response
            = co_await client->send(getRequest(client->reportingUrl("apps:search", searchQuery("1", std::string()))));
        logInfo(kLog, "Play Developer Reporting API status: " + std::to_string(response.status));
        if (response.status == 200) {
            logInfo(kLog, "✓ Play Developer Reporting API is accessible (auto-discovery will work)");
            const Json page = Json::parse(response.body, nullptr, false);
            const Json* apps = page.is_object() ? presentValue(page, "apps") : nullptr;
            if (apps && apps->is_array() && !apps->empty() && apps->front().is_object()) {
                packageName = packageNameOf(apps->front());
            }
        } else if (response.status == 403 || response.status == 404) {
            logInfo(kLog,
                    "ℹ️  Play Developer Reporting API not available (you can still use manual package names)");
        }
    } catch (const std::exception& e) {
        logWarning(kLog, "Play Developer Reporting API test skipped: " + errorText(e));
    }
    co_return packageName && !packageName->empty() ? packageName : std::nullopt;
}

// A one-item list of the package's subscriptions: the cheapest Android Publisher call that needs
// the same access as the catalogue.
QCoro::Task<> probeAndroidPublisher(std::shared_ptr<GoogleAuthorizedClient> client,
                                    std::optional<std::string> packageName)
{
    if (!packageName) {
        logInfo(kLog, "ℹ️  Android Publisher API not probed: no package of the account is known yet");
        co_return;
    }
    const UrlQuery query{{"pageSize", "1"}};
    try {
        const HttpResponse response
            = co_await client->send(getRequest(client->androidPublisherUrl(*packageName, "/subscriptions", query)));
        logInfo(kLog, "Android Publisher API status: " + std::to_string(response.status));
        if (response.status == 200 || response.status == 404) {
            logInfo(kLog, "✓ Android Publisher API is accessible");
        } else if (response.status == 403) {
            logWarning(kLog, "⚠️  Android Publisher API returned 403 - check service account permissions");
        }
    } catch (const std::exception& e) {
        logWarning(kLog, "Android Publisher API test failed: " + errorText(e));
    }
}

}  // namespace

GooglePlayClient::GooglePlayClient(SecureTokenStore& tokenStore, LocalAssetRepository& assets, HttpClient& http,
                                   ErrorLogger& errorLogger, const Clock& clock, Sleeper& sleeper,
                                   QuentraService& quentraService, GoogleApiEndpoints endpoints)
    : tokenStore_(tokenStore)
    , assets_(assets)
    , http_(http)
    , sleeper_(sleeper)
    , errorLogger_(errorLogger)
    , quentraService_(quentraService)
    , endpoints_(std::move(endpoints))
    , tokens_(std::make_shared<GoogleTokenCache>(http, clock, endpoints_.tokenUrl))
{ }

GooglePlayClient::~GooglePlayClient() = default;

QCoro::Task<std::optional<std::string>> GooglePlayClient::readScopedToken(std::string connectionId,
                                                                          std::string legacyKey, std::string tokenName)
{
    const Liveness::Token alive = liveness_.token();
    const std::string id = trim(connectionId);
    if (!id.empty()) {
        std::optional<std::string> value
            = co_await tokenStore_.readConnectionToken(id, tokenName, StorePlatform::google);
        if (value && !isBlank(*value)) {
            co_return value;
        }
        if (!alive.alive()) {
            co_return std::nullopt;
        }
    }
    co_return co_await tokenStore_.readToken(std::move(legacyKey));
}

QCoro::Task<std::optional<std::string>> GooglePlayClient::readServiceAccountJson(std::string connectionId)
{
    return readScopedToken(std::move(connectionId), std::string(kServiceAccountLegacyKey),
                           std::string(kServiceAccountTokenName));
}

QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>> GooglePlayClient::getPublisherClient(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    std::optional<std::string> keyFileText;
    try {
        keyFileText = co_await readServiceAccountJson(std::move(connectionId));
    } catch (const std::exception& e) {
        logError(kLog, "ERROR creating auth client: " + errorText(e));
        co_return std::shared_ptr<GoogleAuthorizedClient>();
    }
    if (!alive.alive()) {
        co_return std::shared_ptr<GoogleAuthorizedClient>();
    }
    if (!keyFileText || isBlank(*keyFileText)) {
        logError(kLog, "ERROR: No service account JSON found");
        co_return std::shared_ptr<GoogleAuthorizedClient>();
    }
    try {
        const Json keyFile = decodeServiceAccountJson(*keyFileText);
        logInfo(kLog, "Service account email: " + optionalString(keyFile, "client_email").value_or(""));
        auto client = std::make_shared<GoogleAuthorizedClient>(
            http_, sleeper_, tokens_, serviceAccountFromJson(keyFile, *keyFileText), endpoints_);
        co_await client->authorize(false);
        co_return client;
    } catch (const std::exception& e) {
        logError(kLog, "ERROR creating auth client: " + errorText(e));
    }
    co_return std::shared_ptr<GoogleAuthorizedClient>();
}

QCoro::Task<std::optional<std::string>> GooglePlayClient::getProjectIdFromServiceAccount(std::string connectionId)
{
    try {
        const std::optional<std::string> keyFileText = co_await readServiceAccountJson(std::move(connectionId));
        if (!keyFileText || isBlank(*keyFileText)) {
            logWarning(kLog, "No service account JSON found in secure storage");
            co_return std::nullopt;
        }
        std::string projectId = trim(optionalString(decodeServiceAccountJson(*keyFileText), "project_id").value_or(""));
        if (projectId.empty()) {
            logWarning(kLog, "WARNING: project_id field is empty in service account JSON");
            co_return std::nullopt;
        }
        co_return projectId;
    } catch (const std::exception& e) {
        logError(kLog, "ERROR parsing service account JSON: " + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<std::string>> GooglePlayClient::discoverPackageNames(std::string connectionId)
{
    std::shared_ptr<GoogleAuthorizedClient> client = co_await getPublisherClient(std::move(connectionId));
    if (!client) {
        co_return std::vector<std::string>{};
    }
    co_return co_await discoverPackagesViaReporting(std::move(client), std::nullopt);
}

QCoro::Task<std::vector<std::string>>
GooglePlayClient::discoverPackagesViaReporting(std::shared_ptr<GoogleAuthorizedClient> client,
                                               std::optional<std::string> projectId)
{
    std::set<std::string> names;
    std::set<std::string> seenPageTokens;
    std::string pageToken;
    try {
        do {
            const std::string url = client->reportingUrl("apps:search", searchQuery("200", pageToken));
            logInfo(kLog, "Reporting API apps.search: GET " + url);
            const HttpResponse response = co_await client->send(getRequest(url));
            logInfo(kLog, "Reporting API apps.search status: " + std::to_string(response.status));
            if (response.status != 200 || isBlank(response.body)) {
                logWarning(kLog, "Reporting API package discovery failed with HTTP " + std::to_string(response.status));
                break;
            }
            const Json page = parseJson(response.body);
            if (!page.is_object()) {
                throw TypeError("Expected an object for the apps.search answer but found "
                                + std::string(page.type_name()));
            }
            const Json* apps = optionalArray(page, "apps");
            for (const Json& app : apps ? *apps : Json::array()) {
                if (!app.is_object()) {
                    continue;
                }
                const std::string name = packageNameOf(app);
                if (!name.empty() && names.insert(name).second) {
                    logInfo(kLog, "  • " + name);
                }
            }
            pageToken = trim(optionalString(page, "nextPageToken").value_or(""));
            // A server that hands back a token it gave before would keep the search going forever.
            if (!pageToken.empty() && !seenPageTokens.insert(pageToken).second) {
                logWarning(kLog, "Reporting API package discovery stopped: page token repeated");
                break;
            }
        } while (!pageToken.empty());
    } catch (const std::exception& e) {
        logWarning(kLog, "Reporting API package discovery failed: " + errorText(e));
    }
    if (names.empty()) {
        logWarning(kLog, "⚠️  Could not auto-discover packages");
        logWarning(kLog,
                   projectId ? "Check Play Developer Reporting API and Play Console permissions for project "
                           + *projectId + "."
                             : std::string("Check Play Developer Reporting API and Play Console permissions."));
        co_return std::vector<std::string>{};
    }
    logInfo(kLog, "Discovered " + std::to_string(names.size()) + " package(s) via Reporting API");
    co_return std::vector<std::string>(names.begin(), names.end());
}

QCoro::Task<bool> GooglePlayClient::testConnection(std::string serviceAccountJson)
{
    const Liveness::Token alive = liveness_.token();
    std::string failure;
    std::optional<int> statusCode;
    // A failure that says nothing of the key (no network, a time-out, Google's own trouble) is
    // passed on, so that the user is told why rather than that the key was refused.
    std::exception_ptr unanswered;
    try {
        co_return co_await validateAndProbe(std::move(serviceAccountJson));
    } catch (const GoogleApiException& e) {
        failure = errorText(e);
        statusCode = e.statusCode();
        if (e.statusCode() == 429 || e.statusCode() >= 500) {
            unanswered = std::current_exception();
        }
    } catch (const HttpError& e) {
        failure = errorText(e);
        unanswered = std::current_exception();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    logError(kLog, "ERROR: Google Service Account validation failed: " + failure);
    if (alive.alive()) {
        co_await errorLogger_.logApiError(failure, std::nullopt, "Google Service Account Validation Failed",
                                          "Google Play API", statusCode, std::nullopt);
    }
    if (unanswered) {
        std::rethrow_exception(unanswered);
    }
    co_return false;
}

QCoro::Task<bool> GooglePlayClient::validateAndProbe(std::string serviceAccountJson)
{
    const Json keyFile = decodeServiceAccountJson(serviceAccountJson);
    if (!hasWellFormedMembers(keyFile)) {
        co_return false;
    }
    auto client = std::make_shared<GoogleAuthorizedClient>(
        http_, sleeper_, tokens_, serviceAccountFromJson(keyFile, serviceAccountJson), endpoints_);
    // No member is read from here on: the probes use only the client.
    co_await client->authorize(true);
    std::optional<std::string> packageName;
    if (!client->account().projectId.empty()) {
        packageName = co_await probeReporting(client);
    }
    co_await probeAndroidPublisher(client, packageName);
    logInfo(kLog, "✓ Google Service Account validation successful");
    co_return true;
}

}  // namespace ferrolin
