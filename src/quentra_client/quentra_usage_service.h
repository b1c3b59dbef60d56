#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/json_fwd.h"
#include "services/hosts.h"
#include "services/quentra_service.h"

namespace ferrolin {

class Clock;
class HttpClient;
class KeyValueStore;
class Quentra;

// The preference that keeps the anonymous user id of usage events.
inline constexpr const char* kQuentraUserIdKey = "quentra.user_id";

// What every usage event says about the application and the platform locale.
struct QuentraUsageContext {
    std::string appVersion;
    std::string buildNumber;
    std::string languageCode;
    // Empty when the locale has no country.
    std::string countryCode;
};

// The running application's answers (QCoreApplication, the system locale).
[[nodiscard]] QuentraUsageContext systemQuentraUsageContext();

// Usage events and the service's remote configuration, through the one service client of the
// process. Without an API key there is no client: nothing is sent, no user id is made, and the
// remote configuration is empty.
class QuentraUsageService
    : public QuentraService
    , public QuentraRemoteConfigSource {
public:
    // The HTTP client, preferences store and clock are not owned and must outlive this object.
    // `apiKey` is the QUENTRA_API_KEY read from the configuration file at run time, if any;
    // `context` is read once, at initialisation.
    QuentraUsageService(HttpClient& http, KeyValueStore& preferences, const Clock& clock,
                        std::optional<std::string> apiKey, std::function<QuentraUsageContext()> context,
                        std::string baseUrl = std::string(kQuentraApiBaseUrl));
    ~QuentraUsageService() override;
    QuentraUsageService(const QuentraUsageService&) = delete;
    QuentraUsageService& operator=(const QuentraUsageService&) = delete;

    // Runs once per process; marks itself done before any work, so a failure (a preferences
    // store that cannot be written) leaves the service without a client and reaches the caller.
    void initialize();

    // Never fails: a failure is only logged.
    [[nodiscard]] QCoro::Task<> logEvent(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                         std::optional<EntityType> entityType,
                                         std::optional<int> affectedTerritoryCount) override;

    // "event_name", "platform", then "store_platform", "entity_type" and
    // "affected_territory_count" when given.
    [[nodiscard]] static Json buildEventPayload(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                                std::optional<EntityType> entityType,
                                                std::optional<int> affectedTerritoryCount);

    // The service's configuration object; empty without a client or on a failed fetch.
    [[nodiscard]] QCoro::Task<Json> getRemoteConfig() override;

    // "isGooglePlayOpen" of the last fetched configuration when it is a boolean.
    [[nodiscard]] std::optional<bool> isGooglePlayOpenRemoteConfig() const override;

    [[nodiscard]] bool hasClient() const { return client_ != nullptr; }

private:
    HttpClient& http_;
    KeyValueStore& preferences_;
    const Clock& clock_;
    std::optional<std::string> apiKey_;
    std::function<QuentraUsageContext()> context_;
    std::string baseUrl_;
    bool initialized_ = false;
    std::unique_ptr<Quentra> client_;
};

}  // namespace ferrolin
