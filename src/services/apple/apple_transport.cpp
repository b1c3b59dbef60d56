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
#include "services/apple/apple_timeout_exception.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_error.h"
#include "services/support/error_logger.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = "AppleClient";
constexpr std::size_t kMessageBodyLimit = 400;
constexpr int kMaxRateLimitRetries = 4;
constexpr int kMaxTransientRetries = 2;
constexpr long long kLongestRetryAfterSeconds = 1'000'000'000;

enum class GetFailureKind { rateLimit, transient, final };

std::string prettyJson(const Json& value)
{
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

Json headersJson(const HttpHeaders& headers)
{
    Json object = Json::object();
    for (const auto& [name, value] : headers) {
        object[name] = value;
    }
    return object;
}

std::string statusText(int status)
{
    return std::to_string(status);
}

bool isRateLimitText(std::string_view text)
{
    const std::string upper = toUpperAscii(text);
    return contains(upper, "HTTP 429") || contains(upper, "RATE_LIMIT_EXCEEDED");
}

// An API error is a rate limit only by its status; any other error also by its text.
bool isRateLimitError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        return e.statusCode() == 429;
    } catch (...) {
        return isRateLimitText(errorText(error));
    }
}

GetFailureKind classifyGetFailure(const std::exception_ptr& error)
{
    if (isRateLimitError(error)) {
        return GetFailureKind::rateLimit;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        const int status = e.statusCode();
        const bool transient = status == 408 || status == 409 || (status >= 500 && status <= 599);
        return transient ? GetFailureKind::transient : GetFailureKind::final;
    } catch (const AppleTimeoutException&) {
        return GetFailureKind::transient;
    } catch (const HttpError&) {
        // Time-outs, refused or reset connections, TLS and protocol failures, aborted requests.
        return GetFailureKind::transient;
    } catch (...) {
        return GetFailureKind::final;
    }
}

int maxRetries(GetFailureKind kind)
{
    switch (kind) {
    case GetFailureKind::rateLimit:
        return kMaxRateLimitRetries;
    case GetFailureKind::transient:
        return kMaxTransientRetries;
    case GetFailureKind::final:
        break;
    }
    return 0;
}

// The server's Retry-After in whole seconds when it gives one above 0 (an HTTP date is not
// read; absurd values are only bounded to keep the arithmetic sound); otherwise 2, 4, 8, 12 s
// by retry index.
std::chrono::milliseconds rateLimitDelay(const std::exception_ptr& error, int retryIndex)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        for (const auto& [name, value] : e.headers()) {
            if (toLowerAscii(name) == "retry-after") {
                const std::optional<long long> seconds = parseInteger(trim(value));
                if (seconds && *seconds > 0) {
                    return std::chrono::seconds(std::min(*seconds, kLongestRetryAfterSeconds));
                }
                break;
            }
        }
    } catch (...) { }
    static constexpr std::array<int, 4> kDelaysSeconds{2, 4, 8, 12};
    const auto index = static_cast<std::size_t>(std::clamp(retryIndex, 0, 3));
    return std::chrono::seconds(kDelaysSeconds[index]);
}

std::chrono::milliseconds getRetryDelay(int retryIndex)
{
    return retryIndex == 0 ? std::chrono::seconds(2) : std::chrono::seconds(5);
}

std::string millisecondsText(std::chrono::milliseconds delay)
{
    return std::to_string(delay.count()) + "ms";
}

// An empty object for an empty body, else the decoded body, which must be a JSON object.
Json decodeObject(const std::string& body, std::string_view label)
{
    if (body.empty()) {
        return Json::object();
    }
    Json decoded = parseJson(body);
    if (!decoded.is_object()) {
        throw TypeError("Expected a JSON object from " + std::string(label) + " but found " + decoded.type_name());
    }
    return decoded;
}

// "<type>/<id>" of a JSON:API resource, none when either is absent or blank.
std::optional<std::string> resourceKey(const Json& resource)
{
    const std::string type = trimmedText(resource, "type");
    const std::string id = trimmedText(resource, "id");
    if (type.empty() || id.empty()) {
        return std::nullopt;
    }
    return type + "/" + id;
}

std::optional<std::string> nextLink(const Json& page)
{
    const Json* links = presentValue(page, "links");
    if (links == nullptr || !links->is_object()) {
        return std::nullopt;
    }
    const Json* next = presentValue(*links, "next");
    if (next == nullptr || !next->is_string() || next->get<std::string>().empty()) {
        return std::nullopt;
    }
    return next->get<std::string>();
}

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == QStringLiteral("http") ? 80 : 443);
}

// Merges the "included" resources of one page into the gathered ones, keeping first positions.
class IncludedCollector {
public:
    void add(const Json& includedValue)
    {
        for (Json& resource : AppleTransport::normalizeIncluded(includedValue)) {
            const std::optional<std::string> key = resourceKey(resource);
            if (!key) {
                continue;
            }
            const auto [position, inserted] = positions_.emplace(*key, resources_.size());
            if (inserted) {
                resources_.push_back(std::move(resource));
            } else {
                resources_[position->second] = std::move(resource);
            }
        }
    }
    [[nodiscard]] std::vector<Json> take() { return std::move(resources_); }

private:
    std::map<std::string, std::size_t> positions_;
    std::vector<Json> resources_;
};

}  // namespace

AppleTransport::AppleTransport(HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger, std::string apiBaseUrl)
    : http_(http)
    , sleeper_(sleeper)
    , errorLogger_(errorLogger)
    , apiBaseUrl_(std::move(apiBaseUrl))
{ }

std::string AppleTransport::buildUri(std::string_view path, const QueryParameters& query, bool dropBlankValues) const
{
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

std::string AppleTransport::requestScope(std::string_view token)
{
    const std::vector<std::string> parts = split(token, ".");
    if (parts.size() < 2) {
        return std::string(token);
    }
    try {
        const std::optional<std::string> header = base64Decode(parts[0]);
        const std::optional<std::string> claims = base64Decode(parts[1]);
        if (!header || !claims) {
            return std::string(token);
        }
        const std::string keyId = trimmedText(parseJson(*header), "kid");
        const std::string issuer = trimmedText(parseJson(*claims), "iss");
        if (!keyId.empty() && !issuer.empty()) {
            return keyId + "|" + issuer;
        }
    } catch (const std::exception&) {
        // Unreadable parts: the whole token is the scope.
    }
    return std::string(token);
}

std::string AppleTransport::requestKey(std::string_view token, const StatusCodes& allowedStatusCodes,
                                       std::string_view uri)
{
    std::vector<std::string> statuses;
    for (const int status : allowedStatusCodes) {
        statuses.push_back(statusText(status));
    }
    return requestScope(token) + "|" + join(statuses, ",") + "|" + std::string(uri);
}

QCoro::Task<Json> AppleTransport::getJson(std::string token, std::string path, StatusCodes allowedStatusCodes,
                                          QueryParameters queryParameters)
{
    std::string uri = buildUri(path, queryParameters, true);
    co_return co_await getJsonFromUri(std::move(allowedStatusCodes), std::move(path), std::move(token), std::move(uri));
}

QCoro::Task<Json> AppleTransport::getJsonFromUri(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                                 std::string uri)
{
    std::string key = requestKey(token, allowedStatusCodes, uri);
    if (const auto found = inFlight_.find(key); found != inFlight_.end()) {
        logInfo(kLog, "Joining in-flight ASC GET " + path);
        const SharedTask<Json> joined = found->second.task;
        co_return co_await joined.get();
    }
    const std::uint64_t flightId = ++nextFlightId_;
    const SharedTask<Json> started(
        runSharedGet(key, flightId, std::move(allowedStatusCodes), std::move(path), std::move(token), std::move(uri)));
    // A request that finished without suspending must not stay in the table.
    if (!started.isDone()) {
        inFlight_.insert_or_assign(std::move(key), Flight{flightId, started});
    }
    co_return co_await started.get();
}

QCoro::Task<Json> AppleTransport::runSharedGet(std::string key, std::uint64_t flightId, StatusCodes allowedStatusCodes,
                                               std::string path, std::string token, std::string uri)
{
    std::exception_ptr failure;
    Json result;
    try {
        result
            = co_await getWithRetry(std::move(allowedStatusCodes), std::move(path), std::move(token), std::move(uri));
    } catch (...) {
        failure = std::current_exception();
    }
    if (const auto found = inFlight_.find(key); found != inFlight_.end() && found->second.id == flightId) {
        inFlight_.erase(found);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<Json> AppleTransport::getWithRetry(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                               std::string uri)
{
    const std::string label = "GET " + path;
    int retries = 0;
    while (true) {
        std::exception_ptr failure;
        try {
            co_return co_await getAttempt(allowedStatusCodes, path, token, uri);
        } catch (...) {
            failure = std::current_exception();
        }
        const GetFailureKind kind = classifyGetFailure(failure);
        const int maximum = maxRetries(kind);
        if (retries >= maximum) {
            co_await reportFinalGetError(path, failure);
            std::rethrow_exception(failure);
        }
        const std::chrono::milliseconds delay
            = kind == GetFailureKind::rateLimit ? rateLimitDelay(failure, retries) : getRetryDelay(retries);
        ++retries;
        logWarning(kLog,
                   label + " failed transiently, retrying in " + millisecondsText(delay) + " (attempt "
                       + std::to_string(retries) + "/" + std::to_string(maximum) + "): " + errorText(failure));
        co_await sleeper_.sleep(delay);
    }
}

QCoro::Task<Json> AppleTransport::getAttempt(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                             std::string uri)
{
    HttpRequest request{
        .method = "GET", .url = uri, .headers = requestHeaders(token, false), .body = {}, .timeout = kRequestTimeout};
    HttpResponse response;
    try {
        response = co_await http_.send(std::move(request));
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::timeout) {
            throw AppleTimeoutException("fetching", path, kRequestTimeout);
        }
        throw;
    }
    if (allowedStatusCodes.contains(response.status)) {
        if (response.status == 204 || response.status == 404) {
            co_return Json::object();
        }
        co_return decodeObject(response.body, "GET " + path);
    }
    throw AppleApiException("Failed to fetch " + path + " (HTTP " + statusText(response.status) + "). "
                                + firstCharacters(response.body, kMessageBodyLimit),
                            uri, path, response.status, response.body, response.headers);
}

QCoro::Task<> AppleTransport::reportFinalGetError(std::string path, std::exception_ptr error)
{
    std::string context = "Apple Store Connect API Error";
    std::string endpoint = path;
    std::optional<int> statusCode;
    std::optional<std::string> responseBody;
    try {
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
    try {
        co_await errorLogger_.logApiError(errorText(error), std::nullopt, context, endpoint, statusCode, responseBody);
    } catch (const std::exception& e) {
        logWarning(kLog, "Failed to write ASC GET error log: " + errorText(e));
    }
}

QCoro::Task<Json> AppleTransport::postJson(Json body, std::string token, std::string path)
{
    WriteRequest request{.method = "POST",
                         .path = std::move(path),
                         .token = std::move(token),
                         .body = std::move(body),
                         .timeout = kRequestTimeout};
    co_return co_await sendWithRateLimitRetry(std::move(request));
}

QCoro::Task<> AppleTransport::deleteNoContent(std::string token, std::string path, std::chrono::milliseconds timeout)
{
    WriteRequest request{.method = "DELETE",
                         .path = std::move(path),
                         .token = std::move(token),
                         .body = std::nullopt,
                         .timeout = timeout};
    co_await sendWithRateLimitRetry(std::move(request));
}

QCoro::Task<Json> AppleTransport::sendWithRateLimitRetry(WriteRequest request)
{
    const std::string label = request.method + " " + request.path;
    int retries = 0;
    while (true) {
        std::exception_ptr failure;
        try {
            co_return co_await writeAttempt(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isRateLimitError(failure) || retries >= kMaxRateLimitRetries) {
            std::rethrow_exception(failure);
        }
        const std::chrono::milliseconds delay = rateLimitDelay(failure, retries);
        ++retries;
        logWarning(kLog,
                   label + " rate limited, retrying in " + millisecondsText(delay) + " (attempt "
                       + std::to_string(retries) + "/" + std::to_string(kMaxRateLimitRetries) + ")");
        co_await sleeper_.sleep(delay);
    }
}

QCoro::Task<Json> AppleTransport::writeAttempt(WriteRequest request)
{
    const bool isPost = request.method == "POST";
    std::string uri = buildUri(request.path, {}, true);
    HttpRequest httpRequest{.method = request.method,
                            .url = uri,
                            .headers = requestHeaders(request.token, true),
                            .body = request.body ? compactText(*request.body) : std::string(),
                            .timeout = request.timeout};
    HttpResponse response;
    try {
        response = co_await http_.send(std::move(httpRequest));
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::timeout) {
            throw Exception("Timeout while " + std::string(isPost ? "posting " : "deleting ") + request.path);
        }
        throw;
    }
    if (response.status == (isPost ? 201 : 204)) {
        co_return isPost ? decodeObject(response.body, "POST " + request.path) : Json::object();
    }
    Json dump{{"uri", uri},
              {"path", request.path},
              {"status", response.status},
              {"headers", headersJson(response.headers)},
              {"body", response.body}};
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
    AppleCollectionResult result = co_await collectPages(std::move(token), std::move(path), std::move(queryParameters),
                                                         std::move(allowedStatusCodes), false);
    co_return std::move(result.data);
}

QCoro::Task<AppleCollectionResult> AppleTransport::fetchCollectionWithIncluded(std::string token, std::string path,
                                                                               QueryParameters queryParameters,
                                                                               StatusCodes allowedStatusCodes)
{
    co_return co_await collectPages(std::move(token), std::move(path), std::move(queryParameters),
                                    std::move(allowedStatusCodes), true);
}

QCoro::Task<AppleCollectionResult> AppleTransport::collectPages(std::string token, std::string path,
                                                                QueryParameters queryParameters,
                                                                StatusCodes allowedStatusCodes, bool withIncluded)
{
    std::vector<Json> data;
    IncludedCollector included;
    std::set<std::string> requested;
    int pages = 0;
    bool reachedPageCap = false;
    std::string uri = buildUri(path, queryParameters, false);
    while (true) {
        if (!requested.insert(uri).second) {
            logWarning(kLog,
                       "Pagination cycle detected for " + path + "; stopping at " + std::to_string(requested.size())
                           + " pages");
            break;
        }
        if (++pages > kMaxPages) {
            logWarning(kLog,
                       "Pagination limit reached for " + path + "; stopping after " + std::to_string(pages) + " pages");
            reachedPageCap = true;
            break;
        }
        const Json page = co_await getJsonFromUri(allowedStatusCodes, path, token, uri);
        if (const Json* pageData = presentValue(page, "data"); pageData != nullptr && pageData->is_array()) {
            for (const Json& element : *pageData) {
                if (element.is_object()) {
                    data.push_back(element);
                }
            }
        }
        if (withIncluded) {
            included.add(page.contains("included") ? page.at("included") : Json());
        }
        const std::optional<std::string> next = nextLink(page);
        if (!next) {
            break;
        }
        if (*next == uri) {
            logWarning(kLog, "Next link equals current for " + path + "; stopping");
            break;
        }
        // The bearer token goes to the API host only.
        if (!isOnApiHost(*next)) {
            logWarning(kLog, "Next link for " + path + " leaves the App Store Connect API host; stopping");
            break;
        }
        uri = *next;
    }
    co_return AppleCollectionResult{
        .data = std::move(data), .included = included.take(), .reachedPageCap = reachedPageCap};
}

std::vector<Json> AppleTransport::normalizeIncluded(const Json& value)
{
    std::vector<Json> resources;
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
            index.insert_or_assign(*key, resource);
        }
    }
    return index;
}

}  // namespace ferrolin
