#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "services/google/google_service_account.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class HttpClient;

// The OAuth scopes of every token: both APIs in one assertion.
inline constexpr std::string_view kAndroidPublisherScope = "https://www.googleapis.com/auth/androidpublisher";
inline constexpr std::string_view kPlayDeveloperReportingScope
    = "https://www.googleapis.com/auth/playdeveloperreporting";

struct GoogleAccessToken {
    std::string value;
    DateTime expiresAt;
};

// Access tokens of service accounts, obtained with the OAuth 2.0 JWT-bearer grant (an RS256
// assertion posted to the token endpoint) and kept in memory per account (GoogleServiceAccount::
// cacheKey) until shortly before they expire, so operations close together share one exchange.
// Concurrent requests for one account share the exchange in flight. Lives on the event thread;
// tokens never leave it except as the bearer value of a request.
class GoogleTokenCache {
public:
    static constexpr std::int64_t kAssertionLifetimeSeconds = 3600;
    // A token is replaced this long before it expires, so a request never starts with a token
    // that runs out on its way.
    static constexpr std::chrono::seconds kRefreshMargin{60};

    // The dependencies are not owned and must outlive every task of the cache.
    GoogleTokenCache(HttpClient& http, const Clock& clock, std::string tokenUrl);

    // The account's token while it is good for more than the margin, else a new exchange.
    // Throws GoogleApiException when the token endpoint refuses, HttpError on transport failure.
    [[nodiscard]] QCoro::Task<std::string> accessToken(GoogleServiceAccount account);
    // Always a new exchange, whose token then replaces the cached one.
    [[nodiscard]] QCoro::Task<std::string> freshAccessToken(GoogleServiceAccount account);

    // The signed assertion: header {"alg": "RS256", "typ": "JWT"}; claims iss (client e-mail),
    // scope (both scopes, space-separated), aud (the token endpoint), iat (now, whole seconds)
    // and exp (iat + 3600).
    [[nodiscard]] static std::string assertion(const GoogleServiceAccount& account, std::string_view tokenUrl,
                                               DateTime now);

private:
    struct Flight {
        std::uint64_t id;
        SharedTask<GoogleAccessToken> task;
    };

    // Reads no member after its first suspension, so it may outlive the cache.
    [[nodiscard]] QCoro::Task<GoogleAccessToken> exchange(GoogleServiceAccount account);
    [[nodiscard]] QCoro::Task<std::string> awaitFlight(std::string cacheKey, Flight flight);

    HttpClient& http_;
    const Clock& clock_;
    std::string tokenUrl_;
    std::map<std::string, GoogleAccessToken> tokens_;
    std::map<std::string, Flight> inFlight_;
    std::uint64_t nextFlightId_ = 0;
    Liveness liveness_{"GoogleTokenCache"};  // last, so that it dies first
};

}  // namespace ferrolin
