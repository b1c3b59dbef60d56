#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_asc_request.h"
#include "foundation/date_time.h"
#include "foundation/json.h"
#include "services/hosts.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"
#include "services/support/sleeper.h"

namespace ferrolin {

class Clock;

// App Store Connect in process: an HttpClient that answers the real paths with JSON:API
// documents, statuses and headers. Every request to the API host must carry a bearer token
// that verifies with a registered key (ES256 signature, kid, iss, aud, a lifetime of at most
// 20 minutes) and, with a clock set, has not reached its "exp" by that clock; otherwise the
// answer is 401 NOT_AUTHORIZED.
//
// Requests are held to Apple's API description first (FakeAscApiDescription): undefined paths
// answer 404, operations a resource does not offer 403, unknown query keys or values and a
// `limit` over the maximum 400, bodies that do not fit the schema 409. The built-in answers carry
// relationship "data" only for relationships named in "include", as Apple's do.
//
// With FERROLIN_FAKE_ASC_RECORD=<file> set, every request is appended to the file as one JSON
// line {"method", "url", "body"}, so that a whole test run can be checked against the API
// description.
//
// Requests to another origin are refused as a closed port unless a scripted answer or
// serveOrigin() answers them.
// Routes are method + path pattern ("/v1/apps/{appId}/inAppPurchasesV2"); the most recently
// added matching route answers, so a test can replace a built-in one. Scripted answers
// (statuses, transport errors, hangs) for a method and path are consumed in order before the
// routes and before the token check, like answers of the infrastructure in front of the API.
// Built in: GET /v1/apps (limit, filter[bundleId], sort=name, cursor paging) over addApp().
//
// Answers come back on a later event-loop turn, never synchronously. Latency and hangs wait on
// the injected Sleeper (give the fake a sleeper of its own, so that its waits do not mix with
// the client's), so tests stay in virtual time; holdResponses() parks every request until
// releaseResponses(), to observe concurrency.
class FakeAppStoreConnect : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const FakeAscRequest&)>;

    // The sleeper is not owned and must outlive the fake.
    explicit FakeAppStoreConnect(Sleeper& sleeper, std::string baseUrl = std::string(kAppStoreConnectApiBaseUrl));

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Keys and data.
    void addApiKey(std::string keyId, std::string issuerId, std::string publicKeyPem);
    // An "apps" resource: {"type": "apps", "id": …, "attributes": {"name", "bundleId", "sku", …}}.
    void addApp(Json app);

    // Routes.
    void route(std::string method, std::string pattern, Handler handler);
    // A route of one of several objects serving the same paths (one product each): a request its
    // `owns` refuses goes on to the routes added before it, and comes back to the newest such
    // route only when none of those answers.
    using Owner = std::function<bool(const FakeAscRequest&)>;
    void route(std::string method, std::string pattern, Handler handler, Owner owns);
    // Answers every request to another origin (scheme, host and port of `baseUrl`) with the
    // handler: a public service the client reaches through the same HttpClient. Such requests
    // carry no token, are not held to the API description and are not recorded; they are still
    // held, delayed and scripted like the others.
    void serveOrigin(std::string baseUrl, Handler handler);

    // Scripted answers for the next requests of the method and path (no query).
    void enqueue(std::string method, std::string path, HttpResponse response);
    // A transport error of kind `connection` says nothing reached the store; any other kind, that
    // the request may have (HttpError::mayHaveReachedServer).
    void enqueueTransportError(std::string method, std::string path, HttpError::Kind kind, std::string message);
    // The next `times` requests of the method and path answer `status` with App Store Connect's
    // error for it (storeErrorResponse), as scripted answers: a failure of one price is
    // failNext("DELETE", "/v1/subscriptionPrices/<id>", 500, 3).
    void failNext(const std::string& method, const std::string& path, int status, int times = 1);
    // The request waits its own time-out on the sleeper, then fails as timed out.
    void enqueueHang(std::string method, std::string path);
    // The next request of the method and path is answered as usual, its answer held back for
    // `delay` on the sleeper after the token was checked: a store that takes its time.
    void enqueueSlowAnswer(std::string method, std::string path, std::chrono::milliseconds delay);

    void setLatency(std::chrono::milliseconds latency) { latency_ = latency; }
    // App Store Connect's rolling hourly allowance: from now on every authorized API request
    // counts against `limit`, the X-Rate-Limit header shows what remains, and once nothing
    // remains every request answers 429 RATE_LIMIT_EXCEEDED (without Retry-After) until an hour
    // after the first counted request on the fake's clock (for ever without a clock).
    void setHourlyRequestLimit(int limit);
    // Leaves this server's requests out of the FERROLIN_FAKE_ASC_RECORD file: for tests that send
    // what the client never would, to see the server refuse it.
    void stopRecording() { recording_ = false; }
    // The clock that decides "today" for date rules (US Pacific, as App Store Connect judges it)
    // and when tokens expire; not owned. Without one, no date or expiry is judged.
    void setClock(const Clock& clock) { clock_ = &clock; }
    // Today's US Pacific date ("YYYY-MM-DD"), none without a clock.
    [[nodiscard]] std::optional<std::string> today() const;
    void holdResponses() { holding_ = true; }
    void releaseResponses();

    // Observation.
    [[nodiscard]] const std::vector<FakeAscRequest>& requests() const { return requests_; }
    [[nodiscard]] int requestCount(std::string_view method, std::string_view path) const;
    [[nodiscard]] int inFlight() const { return inFlight_; }
    [[nodiscard]] int maxConcurrent() const { return maxConcurrent_; }
    [[nodiscard]] int heldCount() const { return static_cast<int>(held_.size()); }
    [[nodiscard]] const std::string& baseUrl() const { return baseUrl_; }

    // Answer builders for routes.
    [[nodiscard]] static HttpResponse jsonResponse(int status, const Json& body, HttpHeaders extraHeaders = {});
    // A JSON:API error document {"errors": [{"id", "status", "code", "title", "detail"}]}.
    [[nodiscard]] static HttpResponse errorResponse(int status, std::string code, std::string title,
                                                    std::string detail);
    // The same with a "source" object ({"pointer": …} or {"parameter": …}).
    [[nodiscard]] static HttpResponse errorResponse(int status, std::string code, std::string title, std::string detail,
                                                    Json source);
    // A 404 NOT_FOUND error document with the detail; the second names the resource type
    // ("There is no resource of type '<type>' with this id.").
    [[nodiscard]] static HttpResponse notFoundResponse(std::string detail);
    [[nodiscard]] static HttpResponse resourceNotFoundResponse(const std::string& type);
    [[nodiscard]] static HttpResponse rateLimitedResponse(std::optional<std::string> retryAfter);
    // App Store Connect's error document for a status, with its code and texts: 400
    // PARAMETER_ERROR.INVALID, 401 NOT_AUTHORIZED, 403 FORBIDDEN_ERROR, 404 NOT_FOUND, 409
    // ENTITY_ERROR, 429 RATE_LIMIT_EXCEEDED (without Retry-After), 5xx UNEXPECTED_ERROR; any other
    // status answers UNEXPECTED_ERROR too.
    [[nodiscard]] static HttpResponse storeErrorResponse(int status);
    // One page of a collection: "limit" (default 50; its maximum is the operation's) and "cursor"
    // (only as this server issued it, else 400) select the items; "links" carries "self" and, when more remain, "next"; "meta"."paging" the total.
    [[nodiscard]] HttpResponse collectionPage(const FakeAscRequest& request, const std::vector<Json>& items,
                                              const std::vector<Json>& included = {}) const;
    // Leaves a resource's relationship "data" only for the relationships the request includes, as
    // Apple answers; collectionPage does this for every item.
    static void keepIncludedRelationshipData(Json& resource, const FakeAscRequest& request);
    // Keeps only the attributes and relationships that the request's fields[<type>] names, as
    // Apple answers sparse field sets; a resource whose type the request names no fields for
    // stays whole.
    static void keepRequestedFields(Json& resource, const FakeAscRequest& request);
    // Resource builders: {"type", "id"}, and a to-one relationship {"data": {"type", "id"}}.
    [[nodiscard]] static Json resourceReference(const std::string& type, const std::string& id);
    [[nodiscard]] static Json toOneRelationship(const std::string& type, const std::string& id);
    // The absolute URL of a path and query on this server.
    [[nodiscard]] std::string url(std::string_view path,
                                  const std::vector<std::pair<std::string, std::string>>& query = {}) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
        Owner owns;  // none: the route answers every request that matches
    };
    struct Scripted {
        std::string method;
        std::string path;
        std::optional<HttpResponse> response;
        std::optional<HttpError> error;
        bool hang = false;
        std::optional<std::chrono::milliseconds> slowAnswer{};
    };
    struct ApiKey {
        std::string issuerId;
        std::string publicKeyPem;
    };
    // Parks a request while responses are held.
    struct HeldResponse {
        FakeAppStoreConnect* fake;
        [[nodiscard]] bool await_ready() const noexcept { return !fake->holding_; }
        void await_suspend(std::coroutine_handle<> waiter) { fake->held_.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    [[nodiscard]] std::optional<Scripted> takeScripted(const FakeAscRequest& request);
    [[nodiscard]] bool isAuthorized(const HttpRequest& request) const;
    // Whether a token with this "exp" has run out by the clock; never without a clock.
    [[nodiscard]] bool hasExpired(std::int64_t expiresAt) const;
    [[nodiscard]] HttpResponse dispatch(FakeAscRequest& request) const;
    // The answer within the hourly allowance: the route's, or 429 once the allowance is spent.
    [[nodiscard]] HttpResponse dispatchWithinHourlyLimit(FakeAscRequest& request);
    [[nodiscard]] HttpResponse listApps(const FakeAscRequest& request) const;
    void record(const HttpRequest& request) const;

    Sleeper& sleeper_;
    const Clock* clock_ = nullptr;
    std::string baseUrl_;
    std::map<std::string, ApiKey> keys_;
    // Bearer tokens whose signature and claims passed every check with the current keys, with
    // their "exp" (seconds since the epoch), which is still checked on every request.
    mutable std::map<std::string, std::int64_t> verifiedTokens_;
    std::vector<Json> apps_;
    std::vector<Route> routes_;
    std::map<std::string, Handler> origins_;
    std::deque<Scripted> scripted_;
    std::vector<FakeAscRequest> requests_;
    std::vector<std::coroutine_handle<>> held_;
    std::chrono::milliseconds latency_{0};
    std::optional<int> hourlyLimit_;
    int hourlyUsed_ = 0;
    std::optional<DateTime> hourStart_;  // of the first request counted in the current hour
    bool holding_ = false;
    bool recording_ = true;
    int inFlight_ = 0;
    int maxConcurrent_ = 0;
};

}  // namespace ferrolin
