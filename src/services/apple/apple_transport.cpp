/*
 * Sends the requests of App Store Connect operations: it builds URLs, attaches the current bearer
 * token of the operation's token source, retries under the rate-limit and transient rules, and
 * turns failures into timeout or API exceptions. GETs pass through getJsonFromUri, which shares
 * identical in-flight requests by key, then getWithRetry, which retries getAttempt and reports the
 * final failure to the error logger. POSTs and DELETEs go through sendWithRateLimitRetry and
 * writeAttempt. A token is matched to its source by the source's first token, which stays
 * registered for as long as its TokenSourceRegistration lives.
 */
#include "services/apple/apple_transport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>
#include <optional>

#include "foundation/base64.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_timeout_exception.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_error.h"
#include "services/sending_end.h"
#include "services/support/error_logger.h"
#include "services/support/retry.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLog = kAppleLogComponent;
constexpr std::size_t kMessageBodyLimit = 400;

std::string prettyJson(const Json& value)
{
    // Indented by two spaces, with ensure_ascii off; invalid UTF-8 in a response body is replaced
    // rather than throwing while the failure is being logged.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

Json headersJson(const HttpHeaders& headers)
{
    Json object = Json::object();
    for (const auto& [name, value] : headers) {
        // When a header name repeats, the last value overwrites the earlier ones in the object.
        object[name] = value;
    }
    return object;
}

std::string statusText(int status)
{
    return std::to_string(status);
}

std::string millisecondsText(std::chrono::milliseconds delay)
{
    return std::to_string(delay.count()) + "ms";
}

// An empty object for an empty body, else the decoded body, which must be a JSON object.
Json decodeObject(const std::string& body, std::string_view label)
{
    // A success answer without a body reads as an empty object instead of failing to parse.
    if (body.empty()) {
        return Json::object();
    }
    Json decoded = parseJson(body);
    if (!decoded.is_object()) {
        throw TypeError("Expected a JSON object from " + std::string(label) + " but found " + decoded.type_name());
    }
    return decoded;
}

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == QStringLiteral("http") ? 80 : 443);
}

// Shared by reads and writes: up to four retries after 2, 4, 8 and 12 seconds, with the store's
// Retry-After honoured by the retry helper.
const RetryRule kRateLimitRule{.maxRetries = 4, .delays = {2s, 4s, 8s, 12s}, .honoursRetryAfter = true};

}  // namespace

AppleTransport::AppleTransport(HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger, std::string apiBaseUrl)
    : http_(http)
    , sleeper_(sleeper)
    , errorLogger_(errorLogger)
    , apiBaseUrl_(std::move(apiBaseUrl))
{ }

std::string AppleTransport::buildUri(std::string_view path, const QueryParameters& query, bool dropBlankValues) const
{
    // The path is appended to the base as given; names and values are percent-encoded, the first
    // pair joined with '?' and the rest with '&'. With dropBlankValues a value is trimmed and left
    // out when nothing remains, e.g. {limit:" 200 "} and {cursor:"  "} give ?limit=200.
    std::string uri = apiBaseUrl_ + std::string(path);
    char separator = '?';
    for (const auto& [name, rawValue] : query) {
        const std::string value = dropBlankValues ? trim(rawValue) : rawValue;
        if (dropBlankValues && value.empty()) {
            continue;
        }
        uri += separator;
        uri += QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString();
        uri += '=';
        uri += QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
        separator = '&';
    }
    return uri;
}

bool AppleTransport::isOnApiHost(std::string_view uri) const
{
    const QUrl base(QString::fromStdString(apiBaseUrl_));
    const QUrl candidate(QString::fromUtf8(uri.data(), static_cast<qsizetype>(uri.size())));
    // A URI counts as on the API host only when it is absolute and matches the base in scheme and
    // host, ignoring case, and in effective port.
    return candidate.isValid() && !candidate.isRelative()
        && candidate.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && candidate.host().compare(base.host(), Qt::CaseInsensitive) == 0
        && defaultPort(candidate) == defaultPort(base);
}

HttpHeaders AppleTransport::requestHeaders(const std::string& token, bool withBody) const
{
    HttpHeaders headers{{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
    if (withBody) {
        headers.emplace_back("Content-Type", "application/json");
    }
    return headers;
}

std::string AppleTransport::requestKey(std::string_view token, const StatusCodes& allowedStatusCodes,
                                       std::string_view uri)
{
    std::vector<std::string> statuses;
    for (const int status : allowedStatusCodes) {
        statuses.push_back(statusText(status));
    }
    // Two GETs share one in-flight request only when token, allowed statuses and full URI all
    // match; e.g. token t, statuses {200,404} and uri u give the key t|200,404|u.
    return std::string(token) + "|" + join(statuses, ",") + "|" + std::string(uri);
}

RetryPolicy AppleTransport::getRetryPolicy()
{
    // Reads also get two retries on transient failures, after 2 and 5 seconds, and these ignore
    // Retry-After.
    return RetryPolicy{.rateLimited = kRateLimitRule,
                       .transient = RetryRule{.maxRetries = 2, .delays = {2s, 5s}, .honoursRetryAfter = false},
                       .permanent = RetryRule{},
                       .longestRetryAfter = kLongestRetryAfter};
}

RetryPolicy AppleTransport::writeRetryPolicy()
{
    // Writes keep the rate-limit rule alone, so a transient failure of a POST or DELETE gets no
    // retry from this policy.
    return RetryPolicy{.rateLimited = kRateLimitRule,
                       .transient = RetryRule{},
                       .permanent = RetryRule{},
                       .longestRetryAfter = kLongestRetryAfter};
}

AppleTransport::TokenSourceRegistration::TokenSourceRegistration(std::weak_ptr<Sources> sources, std::string key)
    : sources_(std::move(sources))
    , key_(std::move(key))
{ }

// The moved-from registration loses its sources pointer, so its destructor erases nothing.
AppleTransport::TokenSourceRegistration::TokenSourceRegistration(TokenSourceRegistration&& other) noexcept
    : sources_(std::exchange(other.sources_, {}))
    , key_(std::move(other.key_))
{ }

AppleTransport::TokenSourceRegistration&
AppleTransport::TokenSourceRegistration::operator=(TokenSourceRegistration&& other) noexcept
{
    if (this != &other) {
        // The previous registration moves into a local, which erases the previous key when it goes
        // out of scope at the end of this block.
        TokenSourceRegistration released(std::move(*this));
        sources_ = std::exchange(other.sources_, {});
        key_ = std::move(other.key_);
    }
    return *this;
}

AppleTransport::TokenSourceRegistration::~TokenSourceRegistration()
{
    // The weak pointer lets a registration outlive the transport: once the map is gone, there is
    // nothing to erase.
    if (const std::shared_ptr<Sources> sources = sources_.lock()) {
        sources->erase(key_);
    }
}

AppleTransport::TokenSourceRegistration AppleTransport::registerTokenSource(std::shared_ptr<AppleTokenSource> source)
{
    // The source is keyed by its first token, the one callers keep passing; registering another
    // source with the same first token replaces the earlier one.
    std::string key = source->firstToken();
    tokenSources_->insert_or_assign(key, std::move(source));
    return TokenSourceRegistration(tokenSources_, std::move(key));
}

std::shared_ptr<WaitBudget> AppleTransport::waitBudgetOf(const std::string& token) const
{
    if (const std::shared_ptr<AppleTokenSource> source = tokenSourceOf(token)) {
        return source->waitBudget();
    }
    // A token with no registered source gets a fresh budget on each call, so its waits are not
    // shared with other requests.
    return std::make_shared<WaitBudget>(AppleTokenSource::kOperationWaitBudget);
}

std::shared_ptr<AppleTokenSource> AppleTransport::tokenSourceOf(const std::string& token) const
{
    const auto found = tokenSources_->find(token);
    return found == tokenSources_->end() ? nullptr : found->second;
}

QCoro::Task<HttpResponse> AppleTransport::sendAuthorized(HttpRequest request, std::string token, bool withBody)
{
    const Liveness::Token alive = liveness_.token();
    const std::shared_ptr<AppleTokenSource> source = tokenSourceOf(token);
    // With a registered source, the token sent is the source's current one, which may have been
    // renewed since the caller got its token; an unknown token is sent unchanged.
    request.headers = requestHeaders(source ? source->current() : token, withBody);
    // The copy keeps method, URL, body and timeout for a second send, since the first send
    // consumes request.
    HttpRequest again = request;
    HttpResponse response = co_await http_.send(std::move(request));
    alive.check();
    // One resend only, and only when a source exists that has not already renewed after an earlier
    // 401 of the same operation.
    if (response.status == 401 && source && source->renewAfterUnauthorized()) {
        logInfo(kLog, "ASC answered 401 for " + again.method + "; signing a new token and trying once more");
        again.headers = requestHeaders(source->current(), withBody);
        response = co_await http_.send(std::move(again));
        alive.check();
    }
    co_return response;
}

QCoro::Task<Json> AppleTransport::getJson(std::string token, std::string path, StatusCodes allowedStatusCodes,
                                          QueryParameters queryParameters)
{
    std::string uri = buildUri(path, queryParameters, true);
    co_return co_await getJsonFromUri(std::move(allowedStatusCodes), std::move(path), std::move(token), std::move(uri));
}

QCoro::Task<Json> AppleTransport::getJsonUnshared(std::string token, std::string path, StatusCodes allowedStatusCodes,
                                                  QueryParameters queryParameters)
{
    std::string uri = buildUri(path, queryParameters, true);
    co_return co_await getWithRetry(std::move(allowedStatusCodes), std::move(path), std::move(token), std::move(uri));
}

QCoro::Task<Json> AppleTransport::getJsonFromUri(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                                 std::string uri)
{
    const std::string key = requestKey(token, allowedStatusCodes, uri);
    // Only for the log; share itself decides whether this call joins a running request.
    if (inFlight_.isRunning(key)) {
        logInfo(kLog, "Joining in-flight ASC GET " + path);
    }
    // The start is called at once, inside share, with the arguments still alive.
    co_return co_await inFlight_.share(key, [&] {
        return getWithRetry(std::move(allowedStatusCodes), std::move(path), std::move(token), std::move(uri));
    });
}

QCoro::Task<Json> AppleTransport::getWithRetry(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                               std::string uri)
{
    const Liveness::Token alive = liveness_.token();
    const std::string label = "GET " + path;
    // Each attempt gets copies of the arguments, since the lambda may be called several times.
    RetryCall<Json> call{
        .attempt = [this, allowedStatusCodes, path, token,
                    uri](int) { return getAttempt(allowedStatusCodes, path, token, uri); },
        .classify = appleFailureCause,
        .onFailure =
            [label](const RetryFailure& failure) {
                // A delay means another attempt follows, and outOfWaitingTime means the shared
                // wait budget ran out; other final failures are reported below, not here.
                if (failure.delay) {
                    logWarning(kLog,
                               label + " failed transiently, retrying in " + millisecondsText(*failure.delay)
                                   + " (attempt " + std::to_string(failure.attempt) + "/"
                                   + std::to_string(failure.maxRetries) + "): " + errorText(failure.error));
                } else if (failure.outOfWaitingTime) {
                    logWarning(kLog, label + " gave up: the operation has waited as long as it may for the store");
                }
            },
        .budget = waitBudgetOf(token),
    };
    // The failure is caught and dealt with after the handler, because a co_await cannot appear
    // inside a catch block.
    std::exception_ptr failure;
    try {
        co_return co_await runWithRetries(sleeper_, getRetryPolicy(), std::move(call), alive);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    // Failures that isOwnerDestroyed picks out skip the error log and are only rethrown.
    if (!isOwnerDestroyed(failure)) {
        co_await reportFinalGetError(path, failure);
        alive.check();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<Json> AppleTransport::getAttempt(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                             std::string uri)
{
    const Liveness::Token alive = liveness_.token();
    HttpRequest request{.method = "GET", .url = uri, .headers = {}, .body = {}, .timeout = kRequestTimeout};
    HttpResponse response;
    try {
        response = co_await sendAuthorized(std::move(request), std::move(token), false);
    } catch (const HttpError& e) {
        // A timed-out GET becomes an AppleTimeoutException carrying the path and the limit; other
        // transport errors propagate as they are.
        if (e.kind() == HttpError::Kind::timeout) {
            throw AppleTimeoutException("fetching", path, kRequestTimeout);
        }
        throw;
    }
    alive.check();
    if (allowedStatusCodes.contains(response.status)) {
        // An allowed 204 or 404 has nothing to decode, so it reads as an empty object; e.g.
        // allowing 404 lets a missing resource come back as {}.
        if (response.status == 204 || response.status == 404) {
            co_return Json::object();
        }
        co_return decodeObject(response.body, "GET " + path);
    }
    // Any status outside the allowed set fails, with at most kMessageBodyLimit (400) characters of
    // the body in the message and the full body kept in the exception.
    throw AppleApiException("Failed to fetch " + path + " (HTTP " + statusText(response.status) + "). "
                                + firstCharacters(response.body, kMessageBodyLimit),
                            uri, path, response.status, response.body, response.headers);
}

QCoro::Task<> AppleTransport::reportFinalGetError(std::string path, std::exception_ptr error)
{
    const Liveness::Token alive = liveness_.token();
    std::string context = "Apple Store Connect API Error";
    std::string endpoint = path;
    std::optional<int> statusCode;
    std::optional<std::string> responseBody;
    try {
        // Rethrown only to learn the error's type. A timeout changes the context; an API error
        // adds a full dump plus endpoint, status and a clipped body; anything else is logged with
        // the defaults.
        std::rethrow_exception(error);
    } catch (const AppleTimeoutException&) {
        context = "Apple Store Connect API Timeout";
    } catch (const AppleApiException& e) {
        const Json dump{{"uri", e.uri()},
                        {"path", e.path()},
                        {"status", e.statusCode()},
                        {"headers", headersJson(e.headers())},
                        {"body", e.body()}};
        logWarning(kLog, "ASC request failed:\n" + prettyJson(dump));
        endpoint = e.path();
        statusCode = e.statusCode();
        responseBody = firstCharacters(e.body(), kMessageBodyLimit);
    } catch (...) { }
    // A failure to write the error log is itself only logged, so the original error still reaches
    // the caller.
    try {
        co_await errorLogger_.logApiError(errorText(error), std::nullopt, context, endpoint, statusCode, responseBody);
    } catch (const std::exception& e) {
        logWarning(kLog, "Failed to write ASC GET error log: " + errorText(e));
    }
    alive.check();
}

QCoro::Task<Json> AppleTransport::postJson(Json body, std::string token, std::string path, Repeatable repeatable)
{
    WriteRequest request{.method = "POST",
                         .path = std::move(path),
                         .token = std::move(token),
                         .body = std::move(body),
                         .timeout = kRequestTimeout,
                         .repeatable = repeatable};
    co_return co_await sendWithRateLimitRetry(std::move(request));
}

QCoro::Task<> AppleTransport::deleteNoContent(std::string token, std::string path, std::chrono::milliseconds timeout)
{
    WriteRequest request{.method = "DELETE",
                         .path = std::move(path),
                         .token = std::move(token),
                         .body = std::nullopt,
                         .timeout = timeout,
                         .repeatable = kDeleteRepeatable};
    co_await sendWithRateLimitRetry(std::move(request));
}

QCoro::Task<Json> AppleTransport::sendWithRateLimitRetry(WriteRequest request)
{
    const std::string label = request.method + " " + request.path;
    RetryCall<Json> call{
        .attempt = [this, request](int) { return writeAttempt(request); },
        .classify = appleFailureCause,
        .onFailure =
            [label](const RetryFailure& failure) {
                if (failure.delay) {
                    logWarning(kLog,
                               label + " rate limited, retrying in " + millisecondsText(*failure.delay) + " (attempt "
                                   + std::to_string(failure.attempt) + "/" + std::to_string(failure.maxRetries) + ")");
                } else if (failure.outOfWaitingTime) {
                    logWarning(kLog, label + " gave up: the operation has waited as long as it may for the store");
                }
            },
        .isFinal = [repeatable = request.repeatable](
                       const std::exception_ptr& error) { return !maySendAgain(repeatable, sendingEndOf(error)); },
        .budget = waitBudgetOf(request.token),
    };
    // Unlike getWithRetry, no final report goes to the error logger; writeAttempt has already
    // logged the store's refusals with a full dump.
    co_return co_await runWithRetries(sleeper_, writeRetryPolicy(), std::move(call), liveness_.token());
}

QCoro::Task<Json> AppleTransport::writeAttempt(WriteRequest request)
{
    const Liveness::Token alive = liveness_.token();
    const bool isPost = request.method == "POST";
    // Writes take no query parameters, so the URI is the base plus the path.
    std::string uri = buildUri(request.path, {}, true);
    HttpRequest httpRequest{.method = request.method,
                            .url = uri,
                            .headers = {},
                            .body = request.body ? compactText(*request.body) : std::string(),
                            .timeout = request.timeout,
                            .maxResponseBytes = std::nullopt,
                            .repeatable = request.repeatable};
    HttpResponse response;
    try {
        response = co_await sendAuthorized(std::move(httpRequest), request.token, true);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::timeout) {
            throw AppleWriteTimeoutException("Timeout while " + std::string(isPost ? "posting " : "deleting ")
                                             + request.path);
        }
        throw;
    }
    alive.check();
    // Success is 201 for a POST and 204 for a DELETE; any other status, even another 2xx, fails
    // below.
    if (response.status == (isPost ? 201 : 204)) {
        co_return isPost ? decodeObject(response.body, "POST " + request.path) : Json::object();
    }
    Json dump{{"uri", uri},
              {"path", request.path},
              {"status", response.status},
              {"headers", headersJson(response.headers)},
              {"body", response.body}};
    // The sent body joins the dump, so a refused write can be read together with what was sent.
    if (request.body) {
        dump["request"] = *request.body;
    }
    logWarning(kLog, "ASC " + request.method + " failed:\n" + prettyJson(dump));
    throw AppleApiException("Failed to " + request.method + " " + request.path + " (HTTP " + statusText(response.status)
                                + "). " + firstCharacters(response.body, kMessageBodyLimit),
                            uri, request.path, response.status, response.body, response.headers);
}

QCoro::Task<std::vector<Json>> AppleTransport::fetchCollection(std::string token, std::string path,
                                                               QueryParameters queryParameters,
                                                               StatusCodes allowedStatusCodes)
{
    // The pager is told not to gather included resources, and only the records are returned.
    AppleCollectionResult result = co_await pager_.collectPages(
        std::move(token), std::move(path), std::move(queryParameters), std::move(allowedStatusCodes), false);
    co_return std::move(result.data);
}

QCoro::Task<AppleCollectionResult> AppleTransport::fetchCollectionWithIncluded(std::string token, std::string path,
                                                                               QueryParameters queryParameters,
                                                                               StatusCodes allowedStatusCodes)
{
    co_return co_await pager_.collectPages(std::move(token), std::move(path), std::move(queryParameters),
                                           std::move(allowedStatusCodes), true);
}

std::vector<Json> AppleTransport::normalizeIncluded(const Json& value)
{
    std::vector<Json> resources;
    // A missing or non-array value gives no resources, and elements that are not objects are
    // skipped.
    if (!value.is_array()) {
        return resources;
    }
    for (const Json& element : value) {
        if (element.is_object()) {
            resources.push_back(element);
        }
    }
    return resources;
}

IncludedIndex AppleTransport::buildIncludedIndex(const std::vector<Json>& included)
{
    IncludedIndex index;
    for (const Json& resource : included) {
        if (const std::optional<std::string> key = resourceKey(resource)) {
            // Resources without a key are left out, and a later resource with the same key
            // replaces the earlier one.
            index.insert_or_assign(*key, resource);
        }
    }
    return index;
}

}  // namespace ferrolin
