/*
 * Gets OAuth access tokens for service accounts from a token endpoint. It caches one token per
 * account cache key and shares one exchange among concurrent callers. accessToken serves a cached
 * token until it is within kRefreshMargin of expiry; otherwise it joins or starts a flight in
 * inFlight_. freshAccessToken always starts its own flight. awaitFlight waits on the shared task,
 * then removes its own flight and stores the token, provided the cache still exists. exchange
 * signs a JWT assertion and posts it as a form; readTokenAnswer checks the answer's shape and sets
 * the expiry.
 */
#include "services/google/google_token_cache.h"

#include <QUrl>
#include <algorithm>
#include <cstdint>

#include "foundation/clock.h"
#include "foundation/json.h"
#include "services/google/google_api_exception.h"
#include "services/http/http_client.h"
#include "services/security/compact_jws.h"

namespace ferrolin {
namespace {

constexpr std::string_view kJwtBearerGrant = "urn:ietf:params:oauth:grant-type:jwt-bearer";
constexpr std::string_view kExchangeFailed = "Google OAuth token exchange failed";

// Google's tokens last an hour; no lifetime beyond half a day is taken as given, and a lifetime
// below zero (or past any integer type) cannot push the expiry out of range.
constexpr std::int64_t kLongestTokenLifetimeSeconds = 12 * 3600;

// Examples: 3599 stays 3599, 100000 becomes 43200, -5 becomes 0.
std::int64_t tokenLifetimeSeconds(const Json& expiresIn)
{
    // An unsigned value may not fit in int64, so it is capped before the conversion.
    if (expiresIn.is_number_unsigned()) {
        return static_cast<std::int64_t>(
            std::min(expiresIn.get<std::uint64_t>(), static_cast<std::uint64_t>(kLongestTokenLifetimeSeconds)));
    }
    return std::clamp(expiresIn.get<std::int64_t>(), std::int64_t{0}, kLongestTokenLifetimeSeconds);
}

std::string formValue(std::string_view text)
{
    // Form encoding: the colons of the grant type, for one, become "%3A".
    return QUrl::toPercentEncoding(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// Google's own client library takes an answer only in this shape; anything else is refused
// rather than guessed at.
GoogleAccessToken readTokenAnswer(const HttpResponse& response, DateTime requestedAt)
{
    // With exceptions off, invalid JSON yields a discarded value that is no object, so every
    // member reads as absent and the answer is refused.
    const Json answer = Json::parse(response.body, nullptr, false);
    const auto member = [&](std::string_view key) -> const Json* {
        return answer.is_object() && answer.contains(key) ? &answer.at(key) : nullptr;
    };
    const Json* token = member("access_token");
    const Json* type = member("token_type");
    const Json* expiresIn = member("expires_in");
    // The token must be a non-empty string, the type exactly "Bearer", and the lifetime an
    // integer.
    if (!token || !token->is_string() || token->get<std::string>().empty() || !type || *type != "Bearer" || !expiresIn
        || !expiresIn->is_number_integer()) {
        throw GoogleApiException(kExchangeFailed, response.status, "the answer holds no bearer token");
    }
    // Counting from the moment of the request keeps the expiry on the safe side of the answer's.
    return GoogleAccessToken{.value = token->get<std::string>(),
                             .expiresAt = requestedAt.addSeconds(tokenLifetimeSeconds(*expiresIn))};
}

}  // namespace

GoogleTokenCache::GoogleTokenCache(HttpClient& http, const Clock& clock, std::string tokenUrl)
    : http_(http)
    , clock_(clock)
    , tokenUrl_(std::move(tokenUrl))
{ }

std::string GoogleTokenCache::assertion(const GoogleServiceAccount& account, std::string_view tokenUrl, DateTime now)
{
    // The JWT's "iat" and "exp" are whole seconds since the epoch.
    const std::int64_t issuedAt = now.microsecondsSinceEpoch() / 1'000'000;
    const Json header{{"alg", "RS256"}, {"typ", "JWT"}};
    const Json claims{{"iss", account.clientEmail},
                      {"scope", std::string(kAndroidPublisherScope) + " " + std::string(kPlayDeveloperReportingScope)},
                      {"aud", std::string(tokenUrl)},
                      {"iat", issuedAt},
                      {"exp", issuedAt + kAssertionLifetimeSeconds}};
    return compactJwsRs256(header, claims, account.key);
}

QCoro::Task<std::string> GoogleTokenCache::accessToken(GoogleServiceAccount account)
{
    const auto cached = tokens_.find(account.cacheKey);
    // A token is treated as expired kRefreshMargin early, so it does not lapse during the request
    // that uses it.
    if (cached != tokens_.end() && clock_.now().addSeconds(kRefreshMargin.count()) < cached->second.expiresAt) {
        // A copy: QCoro 0.8 moves from any non-const lvalue that is co_returned.
        co_return std::string(cached->second.value);
    }
    auto flight = inFlight_.find(account.cacheKey);
    if (flight == inFlight_.end()) {
        // The key is copied first because account is moved into exchange within the same call, and
        // argument order is unspecified.
        const std::string key = account.cacheKey;
        flight = inFlight_.emplace(key, Flight{.id = ++nextFlightId_, .task = SharedTask(exchange(std::move(account)))})
                     .first;
    }
    // awaitFlight takes the key and the flight by value, so erasing the map entry during the wait
    // leaves them intact.
    co_return co_await awaitFlight(flight->first, flight->second);
}

QCoro::Task<std::string> GoogleTokenCache::freshAccessToken(GoogleServiceAccount account)
{
    const std::string key = account.cacheKey;
    // Kept out of inFlight_, so later accessToken calls do not join it, yet its token still
    // replaces the cached one.
    Flight flight{.id = ++nextFlightId_, .task = SharedTask(exchange(std::move(account)))};
    co_return co_await awaitFlight(key, std::move(flight));
}

QCoro::Task<std::string> GoogleTokenCache::awaitFlight(std::string cacheKey, Flight flight)
{
    // Taken before the suspension; the cache may be destroyed while the exchange runs.
    const Liveness::Token alive = liveness_.token();
    std::optional<GoogleAccessToken> token;
    std::exception_ptr failure;
    try {
        token = co_await flight.task.get();
    } catch (...) {
        failure = std::current_exception();
    }
    // The token is good whether or not the cache is still there; only the bookkeeping needs it.
    if (alive.alive()) {
        const auto running = inFlight_.find(cacheKey);
        // The id check leaves a newer flight for the same key in place if one has replaced this
        // one.
        if (running != inFlight_.end() && running->second.id == flight.id) {
            inFlight_.erase(running);
        }
        if (token) {
            tokens_.insert_or_assign(cacheKey, *token);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // token is set here, because without a failure the await produced a value.
    co_return token->value;
}

QCoro::Task<GoogleAccessToken> GoogleTokenCache::exchange(GoogleServiceAccount account)
{
    const DateTime now = clock_.now();
    HttpRequest request{.method = "POST",
                        .url = tokenUrl_,
                        .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                        .body = "grant_type=" + formValue(kJwtBearerGrant)
                            + "&assertion=" + formValue(assertion(account, tokenUrl_, now))};
    const HttpResponse response = co_await http_.send(std::move(request));
    if (response.status != 200) {
        throw GoogleApiException::fromResponse(kExchangeFailed, response.status, response.body);
    }
    // now is the moment before the request, passed on as requestedAt.
    co_return readTokenAnswer(response, now);
}

}  // namespace ferrolin
