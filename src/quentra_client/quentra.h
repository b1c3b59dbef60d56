#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "quentra_client/quentra_network_client.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class HttpClient;

// The two operations the application uses of the maker's service. Both answer on any failure
// (an empty map, none) and never retry, log or throw.
class Quentra {
public:
    // The HTTP client and clock are not owned and must outlive this object and its requests.
    // `basePayload` is a JSON object merged into every log. Nothing is sent on construction.
    Quentra(HttpClient& http, const Clock& clock, std::string apiKey, Json basePayload, std::string sessionId,
            std::string userId, std::string baseUrl);
    ~Quentra();
    Quentra(const Quentra&) = delete;
    Quentra& operator=(const Quentra&) = delete;

    // GET /api/client/remote-config: the answer's "config" (kept as the last configuration),
    // or an empty object on any failure (the last configuration stays as it was).
    [[nodiscard]] QCoro::Task<Json> getRemoteConfig();

    // POST /api/client/logs with the payload, then the base payload's entries (replacing given
    // entries of the same key) and "localTime"; the created log's id, or none on any failure.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> writeLog(Json payload, std::string title);

    // The configuration of the last successful fetch; none before one.
    [[nodiscard]] const std::optional<Json>& lastRemoteConfig() const { return lastRemoteConfig_; }

    // The body writeLog sends for this payload and title at the given local time text.
    [[nodiscard]] AddLogRequestModel logRequest(const Json& payload, std::string title,
                                                const std::string& localTime) const;

private:
    QuentraNetworkClient network_;
    const Clock& clock_;
    Json basePayload_;
    std::string sessionId_;
    std::string userId_;
    std::optional<Json> lastRemoteConfig_;
    Liveness liveness_{"Quentra"};  // last, so that it dies first
};

}  // namespace ferrolin
