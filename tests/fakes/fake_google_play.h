#pragma once

#include <coroutine>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/fake_asc_request.h"
#include "foundation/date_time.h"
#include "foundation/json.h"
#include "services/google/google_api_endpoints.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"

namespace ferrolin {

class Clock;

// Google's OAuth token endpoint, the Play Developer Reporting API and the Android Publisher API
// in process: an HttpClient that answers the real paths with Google's JSON, statuses and
// refusals. Requests to any other origin fail as a refused connection (and are still recorded).
//
// Token endpoint: POST of the form-encoded JWT-bearer grant. The assertion must verify with a
// registered service account's public key (RS256), name the token endpoint as "aud", carry both
// scopes, a lifetime of at most 3600 s and not be expired by the fake's clock; the answer is
// {"access_token", "expires_in": 3599, "token_type": "Bearer"}, else 400 {"error",
// "error_description"}. APIs: every request needs "Authorization: Bearer" with a token the
// fake issued and that has not expired, else 401 UNAUTHENTICATED; failures answer
// {"error": {"code", "message", "status", "errors": [...]}}; unknown paths 404.
// Built in: GET /v1beta1/apps:search over addApp(); under /androidpublisher/v3/applications/
// {package}/: GET subscriptions and GET oneTimeProducts (the case matters: "onetimeproducts" is
// only the PATCH path) over addSubscription() and addOneTimeProduct(), and the single reads
// GET subscriptions/{productId} and oneTimeProducts/{productId}. Lists take pageSize (default 50,
// above 1000 coerced, negative 400) and an opaque pageToken bound to the pageSize (else 400); the
// last page has no "nextPageToken" and an empty list is {}. A package that was not added answers
// 404 "Package not found: <package>.", an unknown product 404 as well. Resources come back as
// they were added, so tests write them in Google's proto3 JSON (defaults left out, Money units as
// text; see money()).
// Writes: PATCH subscriptions/{productId} and onetimeproducts/{productId} (lower case; PATCH of
// oneTimeProducts/{productId} is 404 as at Google) need a non-empty updateMask of top-level
// members and a regionsVersion.version that Google knows (YYYY/NN, not after the latest);
// a version older than the oldest accepted one is refused as stale (see regionsVersionRefused).
// Every region's price must be well-formed Money in the currency the region already has in the
// stored resource. The masked members are replaced whole in the stored resource, which is
// answered; output-only members of the body (the "state" of base plans and purchase options)
// are ignored, as Google does; a region of setRegions() takes only its own currency. POST
// pricing:convertRegionPrices takes a USD price (tax exclusive) and answers, for every region of
// setRegions(), the price in the region's currency with its sales tax included and rounded to a
// local price (x.99 below 200 units, else whole hundreds, or thousands from 20,000; whole units in
// a whole-unit currency; a US dollar region keeps the cents), and "taxAmount", the tax in it;
// then the other-regions prices (the USD price as given, its euro value) and "regionVersion" with
// the latest version.
// The public store web host needs no token: GET /store/apps/details?id=<package> answers the page
// set with setStorePage() (text/html), any other id 404.
//
// With FERROLIN_FAKE_GOOGLE_RECORD naming a file, every request to the token endpoint and the two
// APIs (the token exchange with its form body as sent) is appended to it as a JSON line.
//
// Answers come back on a later event-loop turn, never synchronously; holdResponses() parks every
// request until releaseResponses(), so a test can act while requests are in flight.
class FakeGooglePlay : public HttpClient {
public:
    // Both scopes the client must ask for.
    static constexpr std::string_view kAndroidPublisherScope = "https://www.googleapis.com/auth/androidpublisher";
    static constexpr std::string_view kReportingScope = "https://www.googleapis.com/auth/playdeveloperreporting";
    static constexpr int kTokenLifetimeSeconds = 3599;

    // The clock is not owned and must outlive the fake.
    explicit FakeGooglePlay(const Clock& clock, GoogleApiEndpoints endpoints = {});

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

    void addServiceAccount(std::string clientEmail, std::string publicKeyPem);
    // A Reporting API app {"name": "apps/<package>", "packageName", "displayName"}.
    void addApp(const std::string& packageName, const std::string& displayName);
    // An apps:search entry as given, for shapes Google does not send (a name only, not an object).
    void addRawAppEntry(Json entry);
    // A package the Android Publisher API knows.
    void addPackage(std::string packageName);
    // A Subscription or OneTimeProduct resource of the package (which becomes known), listed in
    // the order added and read by its "productId". Any JSON value is listed as given, so tests can
    // put in shapes Google does not send (a null item, a null member).
    void addSubscription(const std::string& packageName, Json subscription);
    void addOneTimeProduct(const std::string& packageName, Json product);
    // The regions versions Google knows (the latest) and still takes for writes (the oldest; an
    // empty text takes every known version). Defaults: "2022/02" and "".
    void setRegionsVersions(std::string latest, std::string oldestAccepted);
    // Lists answer at most this many items a page, fewer than a larger pageSize asks for (Google
    // "may return fewer"), still with a "nextPageToken" while items remain; 0 serves pageSize.
    void setServedPageLimit(int limit) { servedPageLimit_ = limit; }
    // A region Google Play sells in: its code, its currency, that currency's units per US dollar
    // and the sales tax its prices carry on top of the converted amount (0.19 for 19 %).
    struct Region {
        std::string code;
        std::string currency;
        double usdRate = 1.0;
        double taxRate = 0.0;
    };
    // The regions convertRegionPrices answers, in this order; the first euro region's rate gives
    // the other regions' euro price (without one, 0.93). Default: the US alone, in US dollars.
    void setRegions(std::vector<Region> regions) { regions_ = std::move(regions); }
    // A USD price (tax exclusive) as convertRegionPrices converts it for the region.
    [[nodiscard]] static double convertedPrice(double usd, const Region& region);
    // An amount of a currency other than the US dollar rounded as the stores round prices: x.99
    // below 200 units (x.x9 below 1), then whole hundreds, from 20,000 whole thousands; in a
    // currency priced in whole units only, the whole unit above.
    [[nodiscard]] static double storeRounded(double value, const std::string& currency);
    // Leaves "regionVersion" out of convertRegionPrices answers.
    void setConvertOmitsRegionVersion(bool omit) { convertOmitsRegionVersion_ = omit; }
    // The stored resource, as the last write left it; null when there is none.
    [[nodiscard]] Json subscription(const std::string& packageName, const std::string& productId) const;
    [[nodiscard]] Json oneTimeProduct(const std::string& packageName, const std::string& productId) const;
    // The HTML of the package's public store page.
    void setStorePage(const std::string& packageName, std::string html);

    // A request of the method to the path (no query) on any of the fake's origins gets this answer
    // once it has passed the bearer check (the token endpoint: at once), after `passFirst` such
    // requests have been answered as usual. Scripted answers are used in the order given. A
    // transport error of kind `connection` says nothing reached Google; any other kind, that the
    // request may have (HttpError::mayHaveReachedServer).
    void failNext(std::string method, std::string path, HttpResponse response, int passFirst = 0);
    void failNextWithTransportError(std::string method, std::string path, HttpError::Kind kind, std::string message,
                                    int passFirst = 0);
    // The next such request is answered as usual (a PATCH is applied to the stored resource), but
    // the answer never reaches the client, which gets the transport error instead: a time-out or a
    // connection dropped after Google took the request, so the error says it may have reached
    // Google whatever its kind.
    void loseAnswerOfNext(std::string method, std::string path, HttpError::Kind kind, std::string message,
                          int passFirst = 0);

    // Every later PATCH that gives the region (its code, "FR") a price other than the one it has
    // is refused whole, as Google refuses a write over one region's price (out of the range it
    // allows, for instance): 400 INVALID_ARGUMENT naming the region, and nothing of it applied.
    void refuseRegionPrice(std::string regionCode) { refusedRegions_.insert(std::move(regionCode)); }

    // Leaves the requests that follow out of the record: for tests that send Google what it refuses.
    void stopRecording() { recording_ = false; }

    void holdResponses() { holding_ = true; }
    void releaseResponses();

    // Observation.
    [[nodiscard]] int heldCount() const { return static_cast<int>(held_.size()); }
    [[nodiscard]] const std::vector<FakeAscRequest>& requests() const { return requests_; }
    [[nodiscard]] int requestCount(std::string_view method, std::string_view path) const;
    [[nodiscard]] int tokenExchangeCount() const { return tokenExchanges_; }
    [[nodiscard]] int tokensIssued() const { return static_cast<int>(tokens_.size()); }
    [[nodiscard]] const GoogleApiEndpoints& endpoints() const { return endpoints_; }

    // Answer builders.
    [[nodiscard]] static HttpResponse jsonResponse(int status, const Json& body);
    // {"error": {"code", "message", "status", "errors": [{"message", "domain": "global", "reason"}]}}.
    [[nodiscard]] static HttpResponse apiError(int code, std::string message, std::string reason);
    // 400 INVALID_ARGUMENT refusing the regions version: the message as given, and a BadRequest
    // detail whose field violation names "regions_version.version".
    [[nodiscard]] static HttpResponse regionsVersionRefused(std::string message);
    [[nodiscard]] static HttpResponse permissionDenied();
    // The answer of an API that is not enabled in the project (the console URL names the host).
    [[nodiscard]] static HttpResponse apiDisabled(std::string_view projectNumber);
    // 429 RESOURCE_EXHAUSTED with the per-minute quota text of the project.
    [[nodiscard]] static HttpResponse quotaExceeded(std::string_view projectNumber);
    [[nodiscard]] static HttpResponse oauthError(std::string error, std::string description);
    // Money as Google writes it: units as text and nanos, each left out when 0.
    [[nodiscard]] static Json money(std::string currencyCode, long long units, int nanos = 0);
    // The same of an amount, to the cent.
    [[nodiscard]] static Json moneyFromAmount(std::string currencyCode, double amount);
    // A small store page whose og:title and og:image carry the given texts as written (already
    // HTML-escaped); an empty text leaves its tag out.
    [[nodiscard]] static std::string storePageHtml(const std::string& ogTitle, const std::string& ogImage);

private:
    struct Scripted {
        std::string method;
        std::string path;
        std::optional<HttpResponse> response;
        std::optional<HttpError> error;
        int passFirst;
        bool handledFirst = false;  // the request takes effect before the error
    };
    struct IssuedToken {
        std::string clientEmail;
        DateTime expiresAt;
    };
    // Parks a request while responses are held.
    struct HeldResponse {
        FakeGooglePlay* fake;
        [[nodiscard]] bool await_ready() const noexcept { return !fake->holding_; }
        void await_suspend(std::coroutine_handle<> waiter) { fake->held_.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    [[nodiscard]] FakeAscRequest parse(const HttpRequest& request) const;
    [[nodiscard]] std::optional<Scripted> takeScripted(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse answer(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse exchangeToken(const FakeAscRequest& request);
    // The reason the assertion is refused (an error_description), none when it is good.
    [[nodiscard]] std::optional<HttpResponse> refuseAssertion(std::string_view assertion) const;
    [[nodiscard]] bool isAuthorized(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse searchApps(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse androidPublisher(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse patchResource(const FakeAscRequest& request, std::vector<Json>& resources);
    [[nodiscard]] std::optional<HttpResponse> refuseRegionsVersion(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse convertRegionPrices(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse storePage(const FakeAscRequest& request) const;

    const Clock& clock_;
    GoogleApiEndpoints endpoints_;
    std::map<std::string, std::string> accounts_;  // client e-mail to public key PEM
    std::map<std::string, IssuedToken> tokens_;
    std::vector<Json> apps_;
    std::vector<std::string> packages_;
    std::map<std::string, std::vector<Json>> subscriptions_;    // by package
    std::map<std::string, std::vector<Json>> oneTimeProducts_;  // by package
    std::map<std::string, std::string> storePages_;             // by package
    std::string latestRegionsVersion_ = "2022/02";
    std::string oldestAcceptedRegionsVersion_;
    std::vector<Region> regions_{Region{.code = "US", .currency = "USD", .usdRate = 1.0, .taxRate = 0.0}};
    bool convertOmitsRegionVersion_ = false;
    std::set<std::string> refusedRegions_;
    long long servedPageLimit_ = 0;
    std::deque<Scripted> scripted_;
    std::vector<FakeAscRequest> requests_;
    std::vector<std::coroutine_handle<>> held_;
    bool holding_ = false;
    bool recording_ = true;
    int tokenExchanges_ = 0;
};

}  // namespace ferrolin
