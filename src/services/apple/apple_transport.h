#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_client.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class ErrorLogger;
class Sleeper;

using QueryParameters = std::vector<std::pair<std::string, std::string>>;
using StatusCodes = std::set<int>;

// {200}, the statuses a request accepts unless it says otherwise. GCC 12 miscompiles a braced
// list inside a co_await expression ("array used as initializer"), so coroutines build status
// sets and query lists in a local variable or a function like this one, never inline.
[[nodiscard]] inline StatusCodes okOnly()
{
    return {200};
}
// {200, 404}: reads where a missing resource is an answer, not a failure.
[[nodiscard]] inline StatusCodes okOrNotFound()
{
    return {200, 404};
}
// One page of up to 200 items, the most App Store Connect lists at once.
[[nodiscard]] inline QueryParameters pageOf200()
{
    return {{"limit", "200"}};
}

// All pages of a collection: the "data" objects in page order and the distinct "included"
// resources (by type and id; a later page's copy replaces an earlier one in its place).
struct AppleCollectionResult {
    std::vector<Json> data;
    std::vector<Json> included;
    // More pages remained when the page cap (kMaxPages) stopped the read: the data is partial.
    bool reachedPageCap = false;

    bool operator==(const AppleCollectionResult&) const = default;
};

// The requests of the App Store Connect client: GET with in-flight sharing and retries, POST and
// DELETE with rate-limit retries, and paging. Every request carries the caller's bearer token,
// which never appears in a log line, an error text or a report. Failing statuses become
// AppleApiException, GET time-outs AppleTimeoutException; a GET that fails after its retries
// is reported once through ErrorLogger::logApiError. Lives on the event thread.
class AppleTransport {
public:
    static constexpr std::chrono::seconds kRequestTimeout{45};
    static constexpr int kMaxPages = 20;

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

    // Every page's "data" objects, following "next" links on the API host, at most 20 pages.
    [[nodiscard]] QCoro::Task<std::vector<Json>> fetchCollection(std::string token, std::string path,
                                                                 QueryParameters queryParameters,
                                                                 StatusCodes allowedStatusCodes = okOnly());
    [[nodiscard]] QCoro::Task<AppleCollectionResult>
    fetchCollectionWithIncluded(std::string token, std::string path, QueryParameters queryParameters,
                                StatusCodes allowedStatusCodes = okOnly());

    // Accepts 201 only.
    [[nodiscard]] QCoro::Task<Json> postJson(Json body, std::string token, std::string path);
    // Accepts 204 only; `timeout` limits each attempt.
    [[nodiscard]] QCoro::Task<> deleteNoContent(std::string token, std::string path, std::chrono::milliseconds timeout);

    // The JSON objects of a list value; empty for anything that is not a list.
    [[nodiscard]] static std::vector<Json> normalizeIncluded(const Json& value);
    // "<type>/<id>" (both trimmed, case kept) to the resource; a later one replaces an earlier
    // one; resources without a type or id are skipped. A type or id that is not text throws
    // TypeError.
    [[nodiscard]] static IncludedIndex buildIncludedIndex(const std::vector<Json>& included);

    // GETs of one API key share one request even though each operation signs its own token:
    // the scope is "<kid>|<iss>" read from the token, or the whole token when it cannot be read.
    [[nodiscard]] static std::string requestScope(std::string_view token);
    // Scope, "|", the allowed statuses ascending joined by ",", "|", the URI.
    [[nodiscard]] static std::string requestKey(std::string_view token, const StatusCodes& allowedStatusCodes,
                                                std::string_view uri);

private:
    struct Flight {
        std::uint64_t id;
        SharedTask<Json> task;
    };

    [[nodiscard]] std::string buildUri(std::string_view path, const QueryParameters& query, bool dropBlankValues) const;
    [[nodiscard]] bool isOnApiHost(std::string_view uri) const;
    [[nodiscard]] HttpHeaders requestHeaders(const std::string& token, bool withBody) const;

    [[nodiscard]] QCoro::Task<Json> runSharedGet(std::string key, std::uint64_t flightId,
                                                 StatusCodes allowedStatusCodes, std::string path, std::string token,
                                                 std::string uri);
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
    };
    [[nodiscard]] QCoro::Task<Json> sendWithRateLimitRetry(WriteRequest request);
    [[nodiscard]] QCoro::Task<Json> writeAttempt(WriteRequest request);

    [[nodiscard]] QCoro::Task<AppleCollectionResult> collectPages(std::string token, std::string path,
                                                                  QueryParameters queryParameters,
                                                                  StatusCodes allowedStatusCodes, bool withIncluded);

    HttpClient& http_;
    Sleeper& sleeper_;
    ErrorLogger& errorLogger_;
    std::string apiBaseUrl_;
    std::map<std::string, Flight> inFlight_;
    std::uint64_t nextFlightId_ = 0;
};

}  // namespace ferrolin
