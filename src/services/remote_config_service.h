#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json_fwd.h"
#include "services/hosts.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class HttpClient;
class KeyValueStore;
class QuentraRemoteConfigSource;

// Switches the maker can turn remotely.
struct RemoteConfig {
    bool isGooglePlayOpen = true;

    // A missing or null "isGooglePlayOpen" reads as true; another kind than a boolean is a
    // TypeError.
    [[nodiscard]] static RemoteConfig fromJson(const Json& json);
    [[nodiscard]] Json toJson() const;
    bool operator==(const RemoteConfig&) const = default;
};

// The remote configuration: the maker's service when it answers, else the legacy document, else
// the built-in default. A fetched configuration is kept in memory for an hour and, when a store is
// given, on disk, so that the next start has it at once without waiting on the network.
class RemoteConfigService {
public:
    // None of the references is owned; each must outlive this object.
    RemoteConfigService(QuentraRemoteConfigSource& quentra, HttpClient& http, const Clock& clock,
                        std::string legacyBaseUrl = std::string(kQuentraWebBaseUrl));
    RemoteConfigService(QuentraRemoteConfigSource& quentra, HttpClient& http, const Clock& clock,
                        std::string legacyBaseUrl, KeyValueStore* store);
    ~RemoteConfigService();
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    // Never fails.
    [[nodiscard]] QCoro::Task<RemoteConfig> getConfig();
    // As getConfig, but none when every source failed and the built-in default stands in; the
    // log has then said so once ("…, using defaults"). Never fails.
    [[nodiscard]] QCoro::Task<std::optional<RemoteConfig>> loadConfig();
    [[nodiscard]] QCoro::Task<RemoteConfig> refresh();
    void clearCache();
    // The configuration known now, without a request: the last one fetched (this run or, from the
    // store, an earlier one), else the built-in default.
    [[nodiscard]] RemoteConfig current() const;
    // The Google Play features are always offered, whatever the configuration says.
    [[nodiscard]] bool shouldShowGooglePlay() const { return true; }

private:
    struct Cached {
        RemoteConfig config;
        DateTime at;
    };

    [[nodiscard]] QCoro::Task<std::optional<RemoteConfig>> fetchFromService();
    [[nodiscard]] QCoro::Task<std::optional<RemoteConfig>> fetchLegacy();
    void remember(const RemoteConfig& config);

    QuentraRemoteConfigSource& quentra_;
    HttpClient& http_;
    const Clock& clock_;
    std::string legacyBaseUrl_;
    KeyValueStore* store_ = nullptr;
    std::optional<Cached> cached_;
    std::optional<RemoteConfig> stored_;
    Liveness liveness_{"RemoteConfigService"};  // last, so that it dies first
};

}  // namespace ferrolin
