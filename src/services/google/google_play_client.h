#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/google/google_api_endpoints.h"
#include "services/google/google_client.h"

namespace ferrolin {

class Clock;
class ErrorLogger;
class GoogleAuthorizedClient;
class GoogleTokenCache;
class HttpClient;
class LocalAssetRepository;
class SecureTokenStore;

// The client of Google Play: the Android Publisher API and the Play Developer Reporting API,
// reached with a connection's service-account key file. Every operation reads the key file from
// the credential store afresh and works through its own authenticated client; access tokens are
// shared between operations of the same account through an in-memory cache. Diagnostic lines go
// to the log under "GoogleClient"; none carries the key file, an excerpt of it or a token.
class GooglePlayClient : public GoogleClient {
public:
    // The dependencies are not owned and must outlive the client.
    GooglePlayClient(SecureTokenStore& tokenStore, LocalAssetRepository& assets, HttpClient& http,
                     ErrorLogger& errorLogger, const Clock& clock, GoogleApiEndpoints endpoints = {});
    ~GooglePlayClient() override;
    GooglePlayClient(const GooglePlayClient&) = delete;
    GooglePlayClient& operator=(const GooglePlayClient&) = delete;

    // Price writing is not built yet: throws StateError.
    [[nodiscard]] QCoro::Task<> updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows) override;

    // The connection's own value of the token name when the trimmed connection id is not empty
    // and the value is not blank, else the value under the legacy key (or none).
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readScopedToken(std::string connectionId,
                                                                          std::string legacyKey, std::string tokenName);

    // An authenticated client for the connection's key file, which already holds its first
    // token; none (after a log line) when there is no key file or it is unusable, including a
    // refused token exchange and a failing credential read. Never throws.
    [[nodiscard]] QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>> getPublisherClient(std::string connectionId);

    // The trimmed "project_id" of the connection's key file; none when absent, empty or
    // unreadable. Never throws.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> getProjectIdFromServiceAccount(std::string connectionId);

    // The package names the connection's account sees through the Reporting API, sorted and
    // without repeats; empty when there are none or the account cannot be used. Never throws.
    [[nodiscard]] QCoro::Task<std::vector<std::string>> discoverPackageNames(std::string connectionId);

    // Pages through the Reporting API's app search (200 a page) and gives the package names
    // found, sorted and without repeats. A failing page ends the search and keeps what earlier
    // pages found; the project id only names the project in the hint logged when nothing is
    // found. Never throws.
    [[nodiscard]] static QCoro::Task<std::vector<std::string>>
    discoverPackagesViaReporting(std::shared_ptr<GoogleAuthorizedClient> client, std::optional<std::string> projectId);

    // Checks a key file before it is saved: its members, then a fresh token exchange, then two
    // cheap probes that are only logged. True when the key file is well formed and yields a
    // token; false otherwise (reported once through ErrorLogger::logApiError when the failure is
    // not one of the member checks). Never throws.
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string serviceAccountJson);

private:
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readServiceAccountJson(std::string connectionId);
    [[nodiscard]] QCoro::Task<bool> validateAndProbe(std::string serviceAccountJson);

    SecureTokenStore& tokenStore_;
    LocalAssetRepository& assets_;
    // Package name to the regions version that price writes use; lives as long as the client.
    std::map<std::string, std::string> regionsVersions_;
    HttpClient& http_;
    ErrorLogger& errorLogger_;
    GoogleApiEndpoints endpoints_;
    std::shared_ptr<GoogleTokenCache> tokens_;
    // Coroutines hold a weak reference and touch no member once it has expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ferrolin
