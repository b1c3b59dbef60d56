#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json_fwd.h"
#include "models/retry_policy.h"
#include "services/google/google_api_endpoints.h"
#include "services/google/google_service_account.h"
#include "services/http/http_client.h"
#include "services/support/task_helpers.h"
#include "services/support/wait_budget.h"

namespace ferrolin {

class GoogleTokenCache;
class Sleeper;

// Query keys and values, in order; encoded when the URL is built.
using UrlQuery = std::vector<std::pair<std::string, std::string>>;

// The authenticated client of one operation against the two Google Play APIs: every request
// carries "Authorization: Bearer <token>" of one service account, taken from the shared token
// cache, which replaces the token before it expires. It sets no time-out of its own beyond the
// request's. A request answered 429 (Google did nothing with it), and a repeatable one
// (HttpRequest::mayBeRepeated) answered 500, 502, 503 or 504, is sent again by retryPolicy(),
// after Retry-After when Google gives one (at most 60 s); a failure without an answer is never
// sent again here. All the waits of the operation come out of one five-minute budget, after which
// the last answer stands. The bearer token never appears in a log line or error text.
class GoogleAuthorizedClient : public HttpClient {
public:
    static constexpr std::chrono::seconds kLongestRetryAfter{60};
    static constexpr std::chrono::minutes kOperationWaitBudget{5};

    // `http` and `sleeper` are not owned and must outlive the client; the cache is shared with the
    // other operations of the same Google client.
    GoogleAuthorizedClient(HttpClient& http, Sleeper& sleeper, std::shared_ptr<GoogleTokenCache> tokens,
                           GoogleServiceAccount account, GoogleApiEndpoints endpoints);

    // Rate limits 4 retries after Retry-After or 2, 4, 8, 12 s; 500, 502, 503, 504 2 retries
    // after 2 then 5 s.
    [[nodiscard]] static RetryPolicy retryPolicy();

    // Obtains the account's token now, so that a refused exchange fails here rather than at the
    // first request; `fresh` exchanges even when the cache holds a good token.
    [[nodiscard]] QCoro::Task<> authorize(bool fresh);

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;
    // GET of the URL: the answer's JSON ({} for an empty body) on a 2xx status; any other status
    // throws GoogleApiException with the status and the API's message (isNotFound() for 404).
    [[nodiscard]] QCoro::Task<Json> getJson(std::string url);

    // "<publisher root>/androidpublisher/v3/applications/<package>" followed by `rest` as given
    // (its path parameters escaped by the caller with escapePathParameter) and the query.
    [[nodiscard]] std::string androidPublisherUrl(std::string_view packageName, std::string_view rest,
                                                  const UrlQuery& query = {}) const;
    // "<reporting host>/v1beta1/<method>" and the query.
    [[nodiscard]] std::string reportingUrl(std::string_view method, const UrlQuery& query = {}) const;
    // Percent-encodes everything but the unreserved characters (A–Z, a–z, 0–9, "-", ".", "_", "~").
    [[nodiscard]] static std::string escapePathParameter(std::string_view value);

    [[nodiscard]] const GoogleServiceAccount& account() const { return account_; }
    // The progress operation whose card shows this client's waits (WaitBudget::owner).
    void setWaitOwner(std::string operation) { waitBudget_.setOwner(std::move(operation)); }

private:
    [[nodiscard]] QCoro::Task<HttpResponse> sendOnce(HttpRequest request);

    HttpClient& http_;
    Sleeper& sleeper_;
    WaitBudget waitBudget_{kOperationWaitBudget};
    std::shared_ptr<GoogleTokenCache> tokens_;
    GoogleServiceAccount account_;
    GoogleApiEndpoints endpoints_;
    Liveness liveness_{"GoogleAuthorizedClient"};  // last, so that it dies first
};

}  // namespace ferrolin
