#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "models/retry_policy.h"
#include "services/apple/apple_collection_pager.h"
#include "services/apple/apple_request_types.h"
#include "services/apple/apple_token_source.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_client.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class ErrorLogger;
class Sleeper;

// The requests of the App Store Connect client: GET with in-flight sharing and retries, POST and
// DELETE with rate-limit retries, and paging. Every request carries the caller's bearer token,
// which never appears in a log line, an error text or a report; a token that names a registered
// AppleTokenSource is replaced by the source's current one, and a 401 is tried once more with a
// new signature. Failing statuses become AppleApiException, GET time-outs AppleTimeoutException,
// POST and DELETE time-outs AppleWriteTimeoutException; a GET that fails after its retries is
// reported once through ErrorLogger::logApiError. Lives on the event thread; a request still
// running when the transport is destroyed ends with OwnerDestroyedError without touching it.
class AppleTransport {
public:
    static constexpr std::chrono::seconds kRequestTimeout{45};
    // The longest wait one retry takes, whatever Retry-After asks for.
    static constexpr std::chrono::seconds kLongestRetryAfter{60};
    static constexpr int kMaxPages = AppleCollectionPager::kMaxPages;

    // Keeps a token source registered for as long as it lives (one operation). Harmless when the
    // transport is destroyed first.
    class TokenSourceRegistration {
    public:
        TokenSourceRegistration() = default;
        TokenSourceRegistration(TokenSourceRegistration&& other) noexcept;
        TokenSourceRegistration& operator=(TokenSourceRegistration&& other) noexcept;
        TokenSourceRegistration(const TokenSourceRegistration&) = delete;
        TokenSourceRegistration& operator=(const TokenSourceRegistration&) = delete;
        ~TokenSourceRegistration();

    private:
        friend class AppleTransport;
        using Sources = std::map<std::string, std::shared_ptr<AppleTokenSource>>;
        TokenSourceRegistration(std::weak_ptr<Sources> sources, std::string key);
        std::weak_ptr<Sources> sources_;
        std::string key_;
    };

    // The GET policy: rate limits 4 retries after the server's Retry-After (at most 60 s) or 2,
    // 4, 8, 12 s; 408, 409, 5xx, time-outs and network failures 2 retries after 2 then 5 s. The
    // waits of one operation (the requests of one registered token source) come out of its
    // WaitBudget: a retry that does not fit fails the request instead.
    [[nodiscard]] static RetryPolicy getRetryPolicy();
    // The POST and DELETE policy: rate limits only, as for GET. A 429 turned the request away, so
    // any request may be sent again after it (maySendAgain).
    [[nodiscard]] static RetryPolicy writeRetryPolicy();

    // The dependencies are not owned and must outlive the transport. `apiBaseUrl` is scheme,
    // host and optional port without a trailing "/".
    AppleTransport(HttpClient& http, Sleeper& sleeper, ErrorLogger& errorLogger, std::string apiBaseUrl);

    // GET of the path with the non-blank (trimmed) query values; an allowed 204 or 404, or an
    // empty body, gives an empty object; a body that is not a JSON object is a TypeError.
    [[nodiscard]] QCoro::Task<Json> getJson(std::string token, std::string path,
                                            StatusCodes allowedStatusCodes = okOnly(),
                                            QueryParameters queryParameters = {});
    // The same for a finished URI; the path only labels the request in logs and errors.
    [[nodiscard]] QCoro::Task<Json> getJsonFromUri(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                                   std::string uri);
    // Scheme, host and optional port of the API, to build finished URIs for getJsonFromUri.
    [[nodiscard]] const std::string& apiBaseUrl() const { return apiBaseUrl_; }
    // The waits of the transport's retries, for the retries of its callers.
    [[nodiscard]] Sleeper& sleeper() const { return sleeper_; }
    // The waiting budget of the token's operation; a fresh one for a token without a source.
    [[nodiscard]] std::shared_ptr<WaitBudget> waitBudgetOf(const std::string& token) const;

    // Every page's "data" objects, following "next" links on the API host to the last page, at
    // most 20 pages; a read that cannot get there fails (AppleCollectionPager).
    [[nodiscard]] QCoro::Task<std::vector<Json>> fetchCollection(std::string token, std::string path,
                                                                 QueryParameters queryParameters,
                                                                 StatusCodes allowedStatusCodes = okOnly());
    [[nodiscard]] QCoro::Task<AppleCollectionResult>
    fetchCollectionWithIncluded(std::string token, std::string path, QueryParameters queryParameters,
                                StatusCodes allowedStatusCodes = okOnly());

    // The same without in-flight sharing: a connection test must never join another request.
    [[nodiscard]] QCoro::Task<Json> getJsonUnshared(std::string token, std::string path,
                                                    StatusCodes allowedStatusCodes = okOnly(),
                                                    QueryParameters queryParameters = {});

    // Accepts 201 only. `repeatable`: the body replaces what the store holds (a whole price
    // schedule), so sending it twice leaves what sending it once does; a body that creates a
    // resource is not.
    [[nodiscard]] QCoro::Task<Json> postJson(Json body, std::string token, std::string path, Repeatable repeatable);
    // A DELETE names one resource by its path: a second one finds it gone, so it may be repeated.
    static constexpr Repeatable kDeleteRepeatable = Repeatable::yes;
    // Accepts 204 only; `timeout` limits each attempt. Sent as kDeleteRepeatable.
    [[nodiscard]] QCoro::Task<> deleteNoContent(std::string token, std::string path, std::chrono::milliseconds timeout);

    // The JSON objects of a list value; empty for anything that is not a list.
    [[nodiscard]] static std::vector<Json> normalizeIncluded(const Json& value);
    // "<type>/<id>" (both trimmed, case kept) to the resource; a later one replaces an earlier
    // one; resources without a type or id are skipped. A type or id that is not text throws
    // TypeError.
    [[nodiscard]] static IncludedIndex buildIncludedIndex(const std::vector<Json>& included);

    // Only GETs of the same token share a request: each operation signs its own, so a request
    // never answers for another key or another operation. The whole token, "|", the allowed
    // statuses ascending joined by ",", "|", the URI.
    [[nodiscard]] static std::string requestKey(std::string_view token, const StatusCodes& allowedStatusCodes,
                                                std::string_view uri);

    // Sends the source's current token in place of its first one until the registration ends.
    [[nodiscard]] TokenSourceRegistration registerTokenSource(std::shared_ptr<AppleTokenSource> source);

    // The API base URL, the path and the query (blank values dropped when asked), percent-encoded.
    [[nodiscard]] std::string buildUri(std::string_view path, const QueryParameters& query, bool dropBlankValues) const;
    // Whether a URI has the API's scheme, host and port.
    [[nodiscard]] bool isOnApiHost(std::string_view uri) const;

private:
    [[nodiscard]] HttpHeaders requestHeaders(const std::string& token, bool withBody) const;
    [[nodiscard]] std::shared_ptr<AppleTokenSource> tokenSourceOf(const std::string& token) const;
    // One request with the token's current signature, sent once more with a new one after a 401
    // when the token has a source that may still renew.
    [[nodiscard]] QCoro::Task<HttpResponse> sendAuthorized(HttpRequest request, std::string token, bool withBody);

    [[nodiscard]] QCoro::Task<Json> getWithRetry(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                                 std::string uri);
    [[nodiscard]] QCoro::Task<Json> getAttempt(StatusCodes allowedStatusCodes, std::string path, std::string token,
                                               std::string uri);
    [[nodiscard]] QCoro::Task<> reportFinalGetError(std::string path, std::exception_ptr error);

    // A POST (with a body, accepting 201) or a DELETE (accepting 204).
    struct WriteRequest {
        std::string method;
        std::string path;
        std::string token;
        std::optional<Json> body;
        std::chrono::milliseconds timeout;
        Repeatable repeatable = Repeatable::no;
    };
    [[nodiscard]] QCoro::Task<Json> sendWithRateLimitRetry(WriteRequest request);
    [[nodiscard]] QCoro::Task<Json> writeAttempt(WriteRequest request);

    HttpClient& http_;
    Sleeper& sleeper_;
    ErrorLogger& errorLogger_;
    std::string apiBaseUrl_;
    AppleCollectionPager pager_{*this};
    InFlight<std::string, Json> inFlight_;
    std::shared_ptr<TokenSourceRegistration::Sources> tokenSources_
        = std::make_shared<TokenSourceRegistration::Sources>();
    Liveness liveness_{"AppleTransport"};  // last, so that it dies first
};

}  // namespace ferrolin
