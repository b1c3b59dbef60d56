/*
 * Sends Google Play API requests with a bearer token and retries them. send loops over sendOnce,
 * which takes the cached token and adds the headers. After each answer, send asks the request's
 * repeatability, the retry policy and the operation's wait budget whether to sleep and send again.
 * getJson turns a non-2xx answer into a GoogleApiException, and the URL helpers build
 * percent-encoded paths and queries.
 */
#include "services/google/google_authorized_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_token_cache.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLog = "GoogleClient";

bool isRetriedStatus(int status)
{
    // Only 429 and these four 5xx statuses lead to a retry; any other answer is returned at once.
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// Whole seconds above 0; an HTTP date is not read.
std::optional<std::chrono::seconds> retryAfterOf(const HttpResponse& response)
{
    // "Retry-After: 30" gives 30 s. A value of 0, a negative number or an HTTP date gives none, so
    // the policy's own delays apply. Larger values are capped at 1,000,000,000 s.
    const std::optional<long long> seconds = parseInteger(trim(response.header("Retry-After")));
    if (!seconds || *seconds <= 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::min<long long>(*seconds, 1'000'000'000));
}

std::string withQuery(std::string url, const UrlQuery& query)
{
    // For example, the query {{"a","x y"},{"b","1"}} appends "?a=x%20y&b=1", and an empty query
    // leaves the URL unchanged. Keys and values are escaped like path parameters, so a "&" or "="
    // inside them is encoded too.
    char separator = '?';
    for (const auto& [key, value] : query) {
        url += separator + GoogleAuthorizedClient::escapePathParameter(key) + "="
            + GoogleAuthorizedClient::escapePathParameter(value);
        separator = '&';
    }
    return url;
}

}  // namespace

GoogleAuthorizedClient::GoogleAuthorizedClient(HttpClient& http, Sleeper& sleeper,
                                               std::shared_ptr<GoogleTokenCache> tokens, GoogleServiceAccount account,
                                               GoogleApiEndpoints endpoints)
    : http_(http)
    , sleeper_(sleeper)
    , tokens_(std::move(tokens))
    , account_(std::move(account))
    , endpoints_(std::move(endpoints))
{ }

// The token itself is discarded; only a refused exchange matters, which surfaces as the awaited
// task's failure.
QCoro::Task<> GoogleAuthorizedClient::authorize(bool fresh)
{
    if (fresh) {
        co_await tokens_->freshAccessToken(account_);
    } else {
        co_await tokens_->accessToken(account_);
    }
}

RetryPolicy GoogleAuthorizedClient::retryPolicy()
{
    return RetryPolicy{.rateLimited
                       = RetryRule{.maxRetries = 4, .delays = {2s, 4s, 8s, 12s}, .honoursRetryAfter = true},
                       .transient = RetryRule{.maxRetries = 2, .delays = {2s, 5s}, .honoursRetryAfter = true},
                       .permanent = RetryRule{},
                       .longestRetryAfter = kLongestRetryAfter};
}

QCoro::Task<HttpResponse> GoogleAuthorizedClient::send(HttpRequest request)
{
    // The alive.check() after each await stops the coroutine before it touches the members of a
    // client destroyed while it waited.
    const Liveness::Token alive = liveness_.token();
    // Only the method and the path go into the label, so the log lines carry neither the query nor
    // the token.
    const std::string label = request.method + " " + QUrl(QString::fromStdString(request.url)).path().toStdString();
    // retries counts the retries already made (0 after the first answer); nextRetryDelay uses it
    // to pick the rule's next delay.
    for (int retries = 0;; ++retries) {
        // A named task: GCC 12 destroys temporaries of an awaiting expression twice when it throws.
        QCoro::Task<HttpResponse> attempt = sendOnce(request);
        HttpResponse response = co_await std::move(attempt);
        alive.check();
        // A status that is not retried, or a request that may not be sent again, returns the
        // answer unchanged.
        if (!isRetriedStatus(response.status) || !maySendAgain(request, sendingEndOfAnswer(response.status))) {
            co_return response;
        }
        const FailureCause cause{
            .kind = FailureKind::httpStatus, .httpStatus = response.status, .retryAfter = retryAfterOf(response)};
        // None when the rule has used up its retries, so the last answer stands.
        const std::optional<std::chrono::milliseconds> delay = nextRetryDelay(retryPolicy(), cause, retries);
        if (!delay) {
            co_return response;
        }
        // Every delay of the operation is taken from one shared budget; once the budget cannot
        // cover a delay, the answer is returned without waiting.
        if (!waitBudget_.take(*delay)) {
            logWarning(kLog,
                       label + " answered HTTP " + std::to_string(response.status)
                           + "; the operation has waited as long as it may for Google Play");
            co_return response;
        }
        logWarning(kLog,
                   label + " answered HTTP " + std::to_string(response.status) + ", retrying in "
                       + std::to_string(delay->count()) + "ms (attempt " + std::to_string(retries + 1) + ")");
        QCoro::Task<> waiting = sleeper_.sleepOnBehalfOf(*delay, waitBudget_.owner());
        co_await std::move(waiting);
        alive.check();
    }
}

QCoro::Task<HttpResponse> GoogleAuthorizedClient::sendOnce(HttpRequest request)
{
    const Liveness::Token alive = liveness_.token();
    // The token is fetched on every attempt, so a retry after a long wait uses whatever token the
    // cache holds by then.
    const std::string token = co_await tokens_->accessToken(account_);
    alive.check();
    // send passes sendOnce a copy of the request on every loop, so each attempt adds exactly one
    // Authorization header.
    request.headers.emplace_back("Authorization", "Bearer " + token);
    if (!request.body.empty()) {
        request.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
    }
    co_return co_await http_.send(std::move(request));
}

QCoro::Task<Json> GoogleAuthorizedClient::getJson(std::string url)
{
    HttpRequest request{.method = "GET", .url = std::move(url)};
    const HttpResponse response = co_await send(std::move(request));
    // A non-2xx status throws even when it is the last answer of exhausted retries.
    if (response.status < 200 || response.status > 299) {
        throw GoogleApiException::fromResponse("Google Play API request failed", response.status, response.body);
    }
    // A blank 2xx body gives an empty object instead of a parse failure.
    co_return isBlank(response.body) ? Json::object() : parseJson(response.body);
}

std::string GoogleAuthorizedClient::androidPublisherUrl(std::string_view packageName, std::string_view rest,
                                                        const UrlQuery& query) const
{
    // The package name is escaped here; rest is appended as given, so its parameters must already
    // be escaped.
    return withQuery(endpoints_.androidPublisherBaseUrl + "/androidpublisher/v3/applications/"
                         + escapePathParameter(packageName) + std::string(rest),
                     query);
}

std::string GoogleAuthorizedClient::reportingUrl(std::string_view method, const UrlQuery& query) const
{
    return withQuery(endpoints_.reportingBaseUrl + "/v1beta1/" + std::string(method), query);
}

std::string GoogleAuthorizedClient::escapePathParameter(std::string_view value)
{
    // The text is encoded as UTF-8 first, so each byte outside the unreserved set becomes one %XX
    // sequence.
    return QUrl::toPercentEncoding(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))).toStdString();
}

}  // namespace ferrolin
