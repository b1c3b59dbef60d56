/*
 * Plays Google's OAuth token endpoint, the Android Publisher and Play Developer Reporting APIs and
 * the public store pages for tests. It holds apps, packages, subscriptions, one-time products,
 * service account keys and issued tokens in memory. send is the entry point: it records the
 * request, waits on HeldResponse, refuses unknown origins and serves store pages without a token.
 * It checks the bearer token of every API call except the token exchange, applies any scripted
 * failure, then routes to exchangeToken or answer. answer lets FakeGoogleApiDescription refuse
 * malformed requests first, then dispatches to app search or androidPublisher, which lists, reads,
 * patches or converts prices. Tests seed state through the add and set methods and read stored
 * resources back through subscription and oneTimeProduct.
 */
#include "fakes/fake_google_play.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include <qcoro/qcorotimer.h>

#include "fakes/fake_google_api_description.h"
#include "fakes/test_rsa_key.h"
#include "foundation/base64.h"
#include "foundation/clock.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "services/google/google_price_rules.h"

namespace ferrolin {
namespace {

// The only grant_type exchangeToken accepts; any other value gets unsupported_grant_type.
constexpr std::string_view kJwtBearerGrant = "urn:ietf:params:oauth:grant-type:jwt-bearer";
constexpr std::string_view kAppsSearchPath = "/v1beta1/apps:search";
constexpr std::string_view kApplicationsPrefix = "/androidpublisher/v3/applications/";
// A pageSize of 0, or none, means 50; a larger request is cut to 1000.
constexpr long long kDefaultPageSize = 50;
constexpr long long kMaxPageSize = 1000;
// An assertion whose exp lies more than this after its iat is refused: iat 1000 with exp 4600
// passes, exp 4601 does not.
constexpr std::int64_t kMaxAssertionLifetimeSeconds = 3600;
// Google accepts an assertion issued a little ahead of its own clock.
constexpr std::int64_t kAllowedClockSkewSeconds = 300;
constexpr std::string_view kBadTimeframe
    = "Invalid JWT: Token must be a short-lived token (60 minutes) and in a reasonable timeframe. Check your iat and "
      "exp values in the JWT claim.";

// Whether the request goes to the origin of a configured URL.
bool isOn(const FakeAscRequest& request, const std::string& baseUrl)
{
    // Compares only the origin, so every path on a configured host counts as on it; callers check
    // the path themselves.
    return request.origin == urlOrigin(baseUrl);
}

// Maps an HTTP status to the status name Google puts in its error body: 503 gives UNAVAILABLE, 500
// or 502 give INTERNAL, and an unlisted 4xx such as 409 gives UNKNOWN.
std::string canonicalStatus(int code)
{
    switch (code) {
    case 400:
        return "INVALID_ARGUMENT";
    case 401:
        return "UNAUTHENTICATED";
    case 403:
        return "PERMISSION_DENIED";
    case 404:
        return "NOT_FOUND";
    case 429:
        return "RESOURCE_EXHAUSTED";
    case 503:
        return "UNAVAILABLE";
    default:
        return code >= 500 ? "INTERNAL" : "UNKNOWN";
    }
}

// Decodes one dot-separated JWT part; anything that fails to decode or parse into a JSON object
// yields none, which refuseAssertion treats as an invalid signature.
std::optional<Json> decodeJwtPart(std::string_view part)
{
    const std::optional<std::string> bytes = base64Decode(part);
    if (!bytes) {
        return std::nullopt;
    }
    Json value = Json::parse(*bytes, nullptr, false);
    return value.is_object() ? std::optional<Json>(std::move(value)) : std::nullopt;
}

// The token is the compact JSON of offset and pageSize in URL-safe base64, so listPage can read
// back where the next page starts and with which size the token was made.
std::string encodePageToken(std::size_t offset, long long pageSize)
{
    const Json token{{"offset", offset}, {"pageSize", pageSize}};
    return base64Encode(compactText(token), Base64Alphabet::urlSafe, false);
}

// A masked list as Google stores it: the "state" of base plans and purchase options is output
// only, so each item keeps the state it had (none when it is new), whatever the body says.
// The top-level output-only members ("archived", "regionsVersion") are never maskable.
Json withStoredStates(const Json& stored, Json written, bool isSubscription)
{
    // A non-array value, such as null for a cleared member, is stored as written.
    if (!written.is_array()) {
        return written;
    }
    const std::string idMember = isSubscription ? "basePlanId" : "purchaseOptionId";
    for (Json& item : written) {
        if (!item.is_object()) {
            continue;
        }
        // Drops any state the client sent before copying the stored one, so a new item ends up
        // with no state at all.
        item.erase("state");
        if (!stored.is_array()) {
            continue;
        }
        // Items are matched by basePlanId or purchaseOptionId; the first stored item with that id
        // and a state supplies it.
        for (const Json& before : stored) {
            if (before.is_object() && before.contains("state") && before.contains(idMember) && item.contains(idMember)
                && before.at(idMember) == item.at(idMember)) {
                item["state"] = before.at("state");
                break;
            }
        }
    }
    return written;
}

HttpResponse invalidArgument(std::string message)
{
    return FakeGooglePlay::apiError(400, std::move(message), "badRequest");
}

HttpResponse notFound()
{
    return FakeGooglePlay::apiError(404, "Requested entity was not found.", "notFound");
}

// One page of a list method: pageSize (0 or absent: 50, above 1000: 1000) and an opaque pageToken
// that only a request with the same pageSize may use. A served limit answers shorter pages than
// asked, as Google may.
HttpResponse listPage(const FakeAscRequest& request, const std::vector<Json>& items, std::string_view itemsKey,
                      long long servedLimit)
{
    // An absent pageSize reads as 0, which selects the default of 50.
    const std::string pageSizeText = request.queryValue("pageSize").value_or("0");
    const std::optional<long long> requested = parseInteger(pageSizeText);
    if (!requested || *requested < 0) {
        return invalidArgument("Invalid value at 'page_size' (TYPE_INT32), \"" + pageSizeText + "\"");
    }
    // Examples: pageSize 2000 serves pages of at most 1000, and 0 serves pages of at most 50.
    const long long pageSize = *requested == 0 ? kDefaultPageSize : std::min(*requested, kMaxPageSize);
    std::size_t offset = 0;
    if (const std::optional<std::string> pageToken = request.queryValue("pageToken")) {
        const std::optional<std::string> bytes = base64Decode(*pageToken);
        const Json token = bytes ? Json::parse(*bytes, nullptr, false) : Json();
        // A token made with another pageSize, or one that is not base64 JSON holding an offset, is
        // refused, so a client cannot change the page size midway through a listing.
        if (!token.is_object() || !token.contains("offset") || token.value("pageSize", 0LL) != pageSize) {
            return invalidArgument("The page token is invalid for this request.");
        }
        // An offset past the end is clamped, giving a page without items and without a next token.
        offset = std::min(token.at("offset").get<std::size_t>(), items.size());
    }
    // Example: 120 items, pageSize 50 and a served limit of 20 give a first page of items 0 to 19,
    // whose token holds offset 20 and pageSize 50.
    const long long served = servedLimit > 0 ? std::min(pageSize, servedLimit) : pageSize;
    const std::size_t end = std::min(offset + static_cast<std::size_t>(served), items.size());
    Json body = Json::object();
    // An empty page leaves out the items member instead of sending an empty array.
    if (end > offset) {
        body[std::string(itemsKey)] = Json(std::vector<Json>(items.begin() + static_cast<std::ptrdiff_t>(offset),
                                                             items.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    // Only a page that stops before the last item carries nextPageToken.
    if (end < items.size()) {
        body["nextPageToken"] = encodePageToken(end, pageSize);
    }
    return FakeGooglePlay::jsonResponse(200, body);
}

// Returns a pointer into the container, const when the container is const, or null when no object
// has that productId; the pointer is invalidated when the vector reallocates.
template <typename Resources>
auto* findProduct(Resources& resources, const std::string& productId)
{
    const auto found = std::find_if(resources.begin(), resources.end(), [&](const Json& resource) {
        return resource.is_object() && resource.value("productId", Json()) == productId;
    });
    return found == resources.end() ? nullptr : &*found;
}

HttpResponse resourceById(const std::vector<Json>& resources, const std::string& productId)
{
    const Json* found = findProduct(resources, productId);
    return found ? FakeGooglePlay::jsonResponse(200, *found) : notFound();
}

// The top-level members an update mask may name.
const std::vector<std::string_view> kSubscriptionMembers{"listings", "basePlans", "restrictedPaymentCountries",
                                                         "taxAndComplianceSettings"};
const std::vector<std::string_view> kOneTimeProductMembers{"listings", "purchaseOptions", "offerTags",
                                                           "restrictedPaymentCountries", "taxAndComplianceSettings"};

// What is wrong with a Money value; none when Google takes it.
std::optional<std::string> moneyProblem(const Json& money)
{
    if (!money.is_object()) {
        return "Money must be an object.";
    }
    const std::string currency = money.value("currencyCode", "");
    // currencyCode must be exactly three uppercase ASCII letters, so usd or EURO are refused.
    if (currency.size() != 3
        || !std::all_of(currency.begin(), currency.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return "Invalid currency code: \"" + currency + "\".";
    }
    long long units = 0;
    // units must be a JSON string that parseInteger accepts; a JSON number such as 12 is refused.
    // Absent units count as 0.
    if (const Json* value = presentValue(money, "units")) {
        const std::optional<long long> parsed
            = value->is_string() ? parseInteger(value->get<std::string>()) : std::optional<long long>();
        if (!parsed) {
            return "Invalid value at 'units' (TYPE_INT64).";
        }
        units = *parsed;
    }
    if (const Json* value = presentValue(money, "nanos")) {
        if (!value->is_number_integer()) {
            return "Invalid value at 'nanos' (TYPE_INT32).";
        }
        const long long nanos = value->get<long long>();
        // nanos must lie within 999,999,999 either side of zero and share the sign of units: units
        // 1 with nanos -5 is refused, while units 0 with nanos -5 passes here.
        if (nanos < -999999999 || nanos > 999999999 || (units > 0 && nanos < 0) || (units < 0 && nanos > 0)) {
            return "Money nanos out of range or of the wrong sign.";
        }
    }
    return std::nullopt;
}

// Currencies without minor units (ISO 4217 exponent 0). Google's own per-currency precision is
// not published in a form we have, so the fake holds the currency standard's list, not the
// app's: a price the app writes in cents where a currency has none is refused as Google would.
constexpr std::array<std::string_view, 16> kNoMinorUnitCurrencies{
    "BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW", "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF", "XPF",
};

// What is wrong with the precision or range of well-formed Money as a regional price: more
// decimals than the currency has (at most cents), or no price at all.
std::optional<std::string> regionalMoneyProblem(const Json& money, const std::string& region)
{
    // Runs only after moneyProblem has accepted the value, so units is a parseable string and
    // nanos an integer.
    const std::string currency = money.value("currencyCode", "");
    const Json* unitsValue = presentValue(money, "units");
    const Json* nanosValue = presentValue(money, "nanos");
    const long long units = unitsValue ? parseInteger(unitsValue->get<std::string>()).value_or(0) : 0;
    const long long nanos = nanosValue ? nanosValue->get<long long>() : 0;
    // Zero or negative prices are refused, for example units 0 without nanos, or units -1.
    if (units < 0 || (units == 0 && nanos <= 0)) {
        return "Price for region " + region + " must be greater than zero.";
    }
    const bool noMinorUnits = std::ranges::find(kNoMinorUnitCurrencies, currency) != kNoMinorUnitCurrencies.end();
    // Cent precision means nanos is a multiple of 10,000,000: nanos 990000000 passes and 995000000
    // does not. A currency in kNoMinorUnitCurrencies takes no nanos at all.
    if (noMinorUnits ? nanos != 0 : nanos % 10'000'000 != 0) {
        return "Price for region " + region + " has more decimal places than " + currency + " allows.";
    }
    return std::nullopt;
}

// The euro's units per US dollar when no region is sold in euros.
constexpr double kDefaultEurRate = 0.93;

// The amount of well-formed Money.
double amountOf(const Json& money)
{
    const Json* units = presentValue(money, "units");
    const Json* nanos = presentValue(money, "nanos");
    // Also expects Money already accepted by moneyProblem; units 12 with nanos 990000000 gives
    // 12.99.
    const double whole = units ? static_cast<double>(parseInteger(units->get<std::string>()).value_or(0)) : 0.0;
    return whole + (nanos ? static_cast<double>(nanos->get<long long>()) / 1e9 : 0.0);
}

// An amount in the currency's smallest unit Google writes: whole units or cents.
double roundedToUnit(double amount, const std::string& currency)
{
    // Uses isWholeUnitCurrency from the price rules rather than kNoMinorUnitCurrencies. Example:
    // 2.198 in a cents currency gives 2.2.
    return isWholeUnitCurrency(currency) ? std::round(amount) : std::round(amount * 100) / 100;
}

// The regional configs of a subscription's base plans or a one-time product's purchase options.
std::vector<const Json*> regionalConfigs(const Json& resource, bool isSubscription)
{
    // Flattens the configs of every item into one list of pointers into resource, so resource must
    // outlive the result; a missing or non-array list gives an empty result.
    std::vector<const Json*> configs;
    const std::string_view listKey = isSubscription ? "basePlans" : "purchaseOptions";
    const std::string_view configKey = isSubscription ? "regionalConfigs" : "regionalPricingAndAvailabilityConfigs";
    const Json* list = presentValue(resource, listKey);
    if (!list || !list->is_array()) {
        return configs;
    }
    for (const Json& item : *list) {
        const Json* itemConfigs = item.is_object() ? presentValue(item, configKey) : nullptr;
        if (itemConfigs && itemConfigs->is_array()) {
            for (const Json& config : *itemConfigs) {
                configs.push_back(&config);
            }
        }
    }
    return configs;
}

// Every price in the body must be valid Money in the currency linked to its region: the one
// Google sells the region in, else the one the region already has in the stored resource.
std::optional<std::string> regionPriceProblem(const Json& stored, const Json& body, bool isSubscription,
                                              const std::vector<FakeGooglePlay::Region>& regions)
{
    // Regions Google sells go in first, and emplace keeps the first entry, so a stored resource's
    // currency counts only for regions missing from regions.
    std::map<std::string, std::string> currencyByRegion;
    for (const FakeGooglePlay::Region& region : regions) {
        currencyByRegion.emplace(region.code, region.currency);
    }
    for (const Json* config : regionalConfigs(stored, isSubscription)) {
        const Json* price = config->is_object() ? presentValue(*config, "price") : nullptr;
        if (price && price->is_object()) {
            currencyByRegion.emplace(config->value("regionCode", ""), price->value("currencyCode", ""));
        }
    }
    for (const Json* config : regionalConfigs(body, isSubscription)) {
        const Json* price = config->is_object() ? presentValue(*config, "price") : nullptr;
        // A config without a price is not checked.
        if (!price) {
            continue;
        }
        if (std::optional<std::string> problem = moneyProblem(*price)) {
            return problem;
        }
        const std::string region = config->value("regionCode", "");
        if (std::optional<std::string> problem = regionalMoneyProblem(*price, region)) {
            return problem;
        }
        const auto currency = currencyByRegion.find(region);
        // A region linked to no currency takes any well-formed currency.
        if (currency != currencyByRegion.end() && currency->second != price->value("currencyCode", "")) {
            return "Price currency " + price->value("currencyCode", "") + " does not match the currency "
                + currency->second + " of region " + region + ".";
        }
    }
    return std::nullopt;
}

// The first of the regions whose price the body changes, none when it changes none of them.
std::optional<std::string> changedRegionAmong(const Json& stored, const Json& body, bool isSubscription,
                                              const std::set<std::string>& regions)
{
    if (regions.empty()) {
        return std::nullopt;
    }
    // A multimap, because several base plans or purchase options can each price the same region.
    std::multimap<std::string, Json> storedPrices;
    for (const Json* config : regionalConfigs(stored, isSubscription)) {
        const Json* price = config->is_object() ? presentValue(*config, "price") : nullptr;
        if (price) {
            storedPrices.emplace(config->value("regionCode", ""), *price);
        }
    }
    for (const Json* config : regionalConfigs(body, isSubscription)) {
        const Json* price = config->is_object() ? presentValue(*config, "price") : nullptr;
        const std::string region = config->is_object() ? config->value("regionCode", "") : std::string();
        if (!price || !regions.contains(region)) {
            continue;
        }
        const auto [first, last] = storedPrices.equal_range(region);
        // The body's price counts as unchanged when it equals any stored price for that region, so
        // resending the stored value of a refused region passes.
        if (std::none_of(first, last, [price](const auto& held) { return held.second == *price; })) {
            return region;
        }
    }
    return std::nullopt;
}

HttpResponse htmlResponse(int status, std::string html)
{
    return HttpResponse{
        .status = status, .headers = {{"Content-Type", "text/html; charset=utf-8"}}, .body = std::move(html)};
}

}  // namespace

FakeGooglePlay::FakeGooglePlay(const Clock& clock, GoogleApiEndpoints endpoints)
    : clock_(clock)
    , endpoints_(std::move(endpoints))
{ }

void FakeGooglePlay::addServiceAccount(std::string clientEmail, std::string publicKeyPem)
{
    // A later call for the same email replaces the key.
    accounts_[std::move(clientEmail)] = std::move(publicKeyPem);
}

void FakeGooglePlay::addApp(const std::string& packageName, const std::string& displayName)
{
    // searchApps lists apps in the order they were added.
    apps_.push_back(Json{{"name", "apps/" + packageName}, {"packageName", packageName}, {"displayName", displayName}});
}

void FakeGooglePlay::addRawAppEntry(Json entry)
{
    // Lets a test add an entry of any shape, such as one missing members.
    apps_.push_back(std::move(entry));
}

void FakeGooglePlay::addPackage(std::string packageName)
{
    // Each package is kept once; androidPublisher answers 404 for a package added neither here nor
    // through a product.
    if (std::find(packages_.begin(), packages_.end(), packageName) == packages_.end()) {
        packages_.push_back(std::move(packageName));
    }
}

void FakeGooglePlay::addSubscription(const std::string& packageName, Json subscription)
{
    addPackage(packageName);
    subscriptions_[packageName].push_back(std::move(subscription));
}

void FakeGooglePlay::addOneTimeProduct(const std::string& packageName, Json product)
{
    addPackage(packageName);
    oneTimeProducts_[packageName].push_back(std::move(product));
}

void FakeGooglePlay::setStorePage(const std::string& packageName, std::string html)
{
    storePages_[packageName] = std::move(html);
}

// Scripted answers match on method and exact path; passFirst lets that many matching requests
// through before this one is used.
void FakeGooglePlay::failNext(std::string method, std::string path, HttpResponse response, int passFirst)
{
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::move(response),
                                 .error = std::nullopt,
                                 .passFirst = passFirst});
}

void FakeGooglePlay::failNextWithTransportError(std::string method, std::string path, HttpError::Kind kind,
                                                std::string message, int passFirst)
{
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::nullopt,
                                 .error = HttpError(kind, std::move(message)),
                                 .passFirst = passFirst});
}

void FakeGooglePlay::loseAnswerOfNext(std::string method, std::string path, HttpError::Kind kind, std::string message,
                                      int passFirst)
{
    // handledFirst makes send carry out the request, changing the fake's state, before it throws
    // an error whose Reach is possible. A test can use it for a write that reached Google but
    // whose answer was lost.
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::nullopt,
                                 .error = HttpError(kind, std::move(message), HttpError::Reach::possible),
                                 .passFirst = passFirst,
                                 .handledFirst = true});
}

void FakeGooglePlay::releaseResponses()
{
    // held_ is emptied before any waiter runs, so the loop walks a vector that resumed waiters
    // cannot change.
    holding_ = false;
    for (const std::coroutine_handle<> waiter : std::exchange(held_, {})) {
        waiter.resume();
    }
}

int FakeGooglePlay::requestCount(std::string_view method, std::string_view path) const
{
    return countRequests(requests_, method, path);
}

QCoro::Task<HttpResponse> FakeGooglePlay::send(HttpRequest request)
{
    FakeAscRequest parsed = parse(request);
    // The public store pages are web pages, outside Google's API description.
    if (recording_ && !isOn(parsed, endpoints_.playStoreWebBaseUrl)) {
        recordFakeRequest("FERROLIN_FAKE_GOOGLE_RECORD", request);
    }
    // The request is recorded before any wait, so requestCount sees it while its answer is held;
    // index lets the authorization result be written back later.
    requests_.push_back(parsed);
    const std::size_t index = requests_.size() - 1;
    // A zero-length sleep still suspends, so the answer comes only after a pass of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // releaseResponses is the method that clears holding_ and resumes the handles kept in held_.
    co_await HeldResponse{this};
    const bool known = isOn(parsed, endpoints_.tokenUrl) || isOn(parsed, endpoints_.androidPublisherBaseUrl)
        || isOn(parsed, endpoints_.reportingBaseUrl) || isOn(parsed, endpoints_.playStoreWebBaseUrl);
    // A request to any other origin fails as a connection error, not as an HTTP status.
    if (!known) {
        throw HttpError::connectionFailed(request.url, "connection refused");
    }
    // Store pages need no token; only scripted failures and storePage answer them.
    if (isOn(parsed, endpoints_.playStoreWebBaseUrl)) {
        if (std::optional<Scripted> scripted = takeScripted(parsed)) {
            if (scripted->error) {
                throw *scripted->error;
            }
            co_return *scripted->response;
        }
        co_return storePage(parsed);
    }
    // Only the exact token URL path skips authorization; another path on the token origin needs a
    // bearer token like the API calls.
    const bool toTokenEndpoint = isOn(parsed, endpoints_.tokenUrl)
        && parsed.path == QUrl(QString::fromStdString(endpoints_.tokenUrl)).path().toStdString();
    parsed.authorized = toTokenEndpoint || isAuthorized(parsed);
    // parsed is a copy, so the authorization result is written back to the recorded request.
    requests_[index].authorized = parsed.authorized;
    if (!parsed.authorized) {
        co_return apiError(401,
                           "Request had invalid authentication credentials. Expected OAuth 2 access token, login "
                           "cookie or other valid authentication credential. See "
                           "https://developers.google.com/identity/sign-in/web/devconsole-project.",
                           "unauthorized");
    }
    // Scripts apply only after authorization, so an unauthorized request gets 401 and leaves its
    // script, and its passFirst count, untouched.
    if (std::optional<Scripted> scripted = takeScripted(parsed)) {
        if (scripted->error) {
            if (scripted->handledFirst) {
                // The answer is discarded; only its effects on the fake's state count, such as a
                // stored patch or an issued token.
                static_cast<void>(toTokenEndpoint ? exchangeToken(parsed) : answer(parsed));
            }
            throw *scripted->error;
        }
        co_return *scripted->response;
    }
    co_return toTokenEndpoint ? exchangeToken(parsed) : answer(parsed);
}

FakeAscRequest FakeGooglePlay::parse(const HttpRequest& request) const
{
    FakeAscRequest parsed = parseFakeRequest(request);
    const QUrl url(QString::fromStdString(request.url));
    // Path parameters are split on the encoded path, so an escaped "/" stays inside its segment.
    const std::string encodedPath = url.path(QUrl::FullyEncoded).toStdString();
    // The segments after the applications prefix: packageName/subscriptions/sub1 gives package,
    // collection and product, and packageName/pricing:convertRegionPrices gives only package and
    // collection. Other counts set no path parameters, so answer returns 404.
    const std::vector<std::string> segments = startsWith(encodedPath, kApplicationsPrefix)
        ? split(encodedPath.substr(kApplicationsPrefix.size()), "/")
        : std::vector<std::string>{};
    const auto decoded = [](const std::string& segment) {
        return QUrl::fromPercentEncoding(QByteArray::fromStdString(segment)).toStdString();
    };
    if (segments.size() == 2 || segments.size() == 3) {
        parsed.pathParameters["packageName"] = decoded(segments[0]);
        // The collection stays percent-encoded; androidPublisher compares it as text, case
        // included.
        parsed.pathParameters["collection"] = segments[1];
    }
    if (segments.size() == 3) {
        parsed.pathParameters["productId"] = decoded(segments[2]);
    }
    return parsed;
}

std::optional<FakeGooglePlay::Scripted> FakeGooglePlay::takeScripted(const FakeAscRequest& request)
{
    // The first matching script in the order added is used.
    const auto found = std::find_if(scripted_.begin(), scripted_.end(), [&](const Scripted& scripted) {
        return scripted.method == request.raw.method && scripted.path == request.path;
    });
    if (found == scripted_.end()) {
        return std::nullopt;
    }
    // With passFirst 2, the first two matching requests pass through and the third gets the
    // scripted answer, which is then removed.
    if (found->passFirst > 0) {
        --found->passFirst;
        return std::nullopt;
    }
    Scripted scripted = std::move(*found);
    scripted_.erase(found);
    return scripted;
}

HttpResponse FakeGooglePlay::answer(const FakeAscRequest& request)
{
    const bool onReporting = isOn(request, endpoints_.reportingBaseUrl);
    const bool onPublisher = isOn(request, endpoints_.androidPublisherBaseUrl);
    // The description check runs before routing, so a malformed request is refused even where no
    // route would serve it.
    if (std::optional<HttpResponse> refused = FakeGoogleApiDescription::instance().refusal(request)) {
        return *refused;
    }
    if (onReporting && request.raw.method == "GET" && request.path == kAppsSearchPath) {
        return searchApps(request);
    }
    if (onPublisher && request.pathParameters.contains("collection")) {
        return androidPublisher(request);
    }
    // A well-formed request outside app search and the publisher collections gets 404.
    return notFound();
}

HttpResponse FakeGooglePlay::exchangeToken(const FakeAscRequest& request)
{
    if (request.raw.method != "POST") {
        return oauthError("invalid_request", "Invalid HTTP method.");
    }
    // Compared case-insensitively by prefix, so a charset suffix is allowed.
    if (!startsWith(toLowerAscii(request.raw.header("Content-Type")), "application/x-www-form-urlencoded")) {
        return oauthError("invalid_request", "Bad Request");
    }
    const QUrlQuery form(QString::fromStdString(request.raw.body));
    const std::string grantType = form.queryItemValue("grant_type", QUrl::FullyDecoded).toStdString();
    if (grantType != kJwtBearerGrant) {
        return oauthError("unsupported_grant_type", "Invalid grant_type: " + grantType);
    }
    const std::string assertion = form.queryItemValue("assertion", QUrl::FullyDecoded).toStdString();
    if (assertion.empty()) {
        return oauthError("invalid_request", "Missing required parameter: assertion");
    }
    if (std::optional<HttpResponse> refusal = refuseAssertion(assertion)) {
        return *refusal;
    }
    // Tokens are numbered by exchange, so each exchange issues a new token, and earlier ones stay
    // valid until they expire.
    ++tokenExchanges_;
    const std::string token = "ya29.fake-access-token-" + std::to_string(tokenExchanges_);
    // refuseAssertion has accepted the assertion, so it has three parts and its claims decode.
    const Json claims = *decodeJwtPart(split(assertion, ".").at(1));
    tokens_[token] = IssuedToken{.clientEmail = claims.at("iss").get<std::string>(),
                                 .expiresAt = clock_.now().addSeconds(kTokenLifetimeSeconds)};
    return jsonResponse(200,
                        Json{{"access_token", token}, {"expires_in", kTokenLifetimeSeconds}, {"token_type", "Bearer"}});
}

std::optional<HttpResponse> FakeGooglePlay::refuseAssertion(std::string_view assertion) const
{
    // Checks in a fixed order and returns at the first failure: shape and algorithm, known issuer,
    // signature, audience, scopes, then the time window.
    const std::vector<std::string> parts = split(assertion, ".");
    const std::optional<Json> header = parts.size() == 3 ? decodeJwtPart(parts[0]) : std::nullopt;
    const std::optional<Json> claims = parts.size() == 3 ? decodeJwtPart(parts[1]) : std::nullopt;
    const std::optional<std::string> signature = parts.size() == 3 ? base64Decode(parts[2]) : std::nullopt;
    if (!header || !claims || !signature || header->value("alg", "") != "RS256") {
        return oauthError("invalid_grant", "Invalid JWT Signature.");
    }
    const auto account = accounts_.find(claims->value("iss", ""));
    if (account == accounts_.end()) {
        return oauthError("invalid_grant", "Invalid grant: account not found");
    }
    // The signature covers the first two parts exactly as sent, joined by a dot, and is checked
    // against the PEM key added for the issuer.
    if (!verifyRs256(account->second, parts[0] + "." + parts[1], *signature)) {
        return oauthError("invalid_grant", "Invalid JWT Signature.");
    }
    // aud must equal the configured token URL exactly.
    if (claims->value("aud", "") != endpoints_.tokenUrl) {
        return oauthError("invalid_grant", "Invalid JWT: Failed audience check.");
    }
    const std::vector<std::string> scopes = split(claims->value("scope", ""), " ");
    const auto hasScope
        = [&](std::string_view scope) { return std::find(scopes.begin(), scopes.end(), scope) != scopes.end(); };
    // The scope claim is space separated and must name both scopes; extra scopes are allowed.
    if (!hasScope(kAndroidPublisherScope) || !hasScope(kReportingScope)) {
        return oauthError("invalid_scope", "Invalid OAuth scope or ID token audience provided.");
    }
    const Json* issuedAt = presentValue(*claims, "iat");
    const Json* expiresAt = presentValue(*claims, "exp");
    if (!issuedAt || !expiresAt || !issuedAt->is_number_integer() || !expiresAt->is_number_integer()) {
        return oauthError("invalid_grant", std::string(kBadTimeframe));
    }
    // Whole seconds since the epoch by the fake clock, with microseconds truncated.
    const std::int64_t now = clock_.now().microsecondsSinceEpoch() / 1'000'000;
    const std::int64_t iat = issuedAt->get<std::int64_t>();
    const std::int64_t exp = expiresAt->get<std::int64_t>();
    // Example with now at 10000: iat 9000 with exp 12600 passes, exp 10000 has already expired,
    // and iat 10301 lies too far ahead.
    if (exp <= iat || exp - iat > kMaxAssertionLifetimeSeconds || exp <= now || iat > now + kAllowedClockSkewSeconds) {
        return oauthError("invalid_grant", std::string(kBadTimeframe));
    }
    return std::nullopt;
}

bool FakeGooglePlay::isAuthorized(const FakeAscRequest& request) const
{
    const std::string authorization = request.raw.header("Authorization");
    if (!startsWith(authorization, "Bearer ")) {
        return false;
    }
    // Skips the seven characters of the Bearer prefix; the token must have been issued here and
    // must not yet have expired by the fake clock.
    const auto token = tokens_.find(authorization.substr(7));
    return token != tokens_.end() && clock_.now() < token->second.expiresAt;
}

HttpResponse FakeGooglePlay::searchApps(const FakeAscRequest& request) const
{
    return listPage(request, apps_, "apps", servedPageLimit_);
}

HttpResponse FakeGooglePlay::androidPublisher(const FakeAscRequest& request)
{
    const std::string& collection = request.pathParameters.at("collection");
    const std::string& method = request.raw.method;
    const bool hasProduct = request.pathParameters.contains("productId");
    std::map<std::string, std::vector<Json>>* resources = nullptr;
    // Collection names are case sensitive: reads go to oneTimeProducts and patches to
    // onetimeproducts, while subscriptions take both. A PATCH without a product id is not routed.
    if (collection == "subscriptions" && (method == "GET" || (method == "PATCH" && hasProduct))) {
        resources = &subscriptions_;
    } else if (collection == "oneTimeProducts" && method == "GET") {
        resources = &oneTimeProducts_;
    } else if (collection == "onetimeproducts" && method == "PATCH" && hasProduct) {
        resources = &oneTimeProducts_;
    }
    // Price conversion is a POST on the package itself, with no product segment.
    const bool converting = collection == "pricing:convertRegionPrices" && method == "POST" && !hasProduct;
    if (!resources && !converting) {
        return notFound();
    }
    const std::string& packageName = request.pathParameters.at("packageName");
    if (std::find(packages_.begin(), packages_.end(), packageName) == packages_.end()) {
        return apiError(404, "Package not found: " + packageName + ".", "notFound");
    }
    if (converting) {
        return convertRegionPrices(request);
    }
    // operator[] creates an empty list for a known package with no products of this kind, so
    // listing it gives an empty page.
    std::vector<Json>& items = (*resources)[packageName];
    if (method == "PATCH") {
        return patchResource(request, items);
    }
    const auto productId = request.pathParameters.find("productId");
    if (productId != request.pathParameters.end()) {
        return resourceById(items, productId->second);
    }
    // The collection name is also the items member of the list answer.
    return listPage(request, items, collection, servedPageLimit_);
}

// Both versions are compared as text in refuseRegionsVersion; an empty oldest version accepts
// every version up to the latest.
void FakeGooglePlay::setRegionsVersions(std::string latest, std::string oldestAccepted)
{
    latestRegionsVersion_ = std::move(latest);
    oldestAcceptedRegionsVersion_ = std::move(oldestAccepted);
}

// Returns a copy of the stored resource, or null JSON when the package or product is missing, so a
// test can inspect what patches stored.
Json FakeGooglePlay::subscription(const std::string& packageName, const std::string& productId) const
{
    const auto found = subscriptions_.find(packageName);
    const Json* resource = found == subscriptions_.end() ? nullptr : findProduct(found->second, productId);
    return resource ? *resource : Json();
}

Json FakeGooglePlay::oneTimeProduct(const std::string& packageName, const std::string& productId) const
{
    const auto found = oneTimeProducts_.find(packageName);
    const Json* resource = found == oneTimeProducts_.end() ? nullptr : findProduct(found->second, productId);
    return resource ? *resource : Json();
}

std::optional<HttpResponse> FakeGooglePlay::refuseRegionsVersion(const FakeAscRequest& request) const
{
    const std::optional<std::string> version = request.queryValue("regionsVersion.version");
    // A missing or empty version is refused here with the snake_case field name.
    if (!version || version->empty()) {
        return invalidArgument("regions_version.version must be set.");
    }
    // "YYYY/NN" compares in time order as text.
    const bool wellFormed = version->size() == 7 && (*version)[4] == '/'
        && std::all_of(version->begin(), version->end(), [](char c) { return c == '/' || (c >= '0' && c <= '9'); });
    // Text that is not seven characters of digits and slashes with a slash at index 4, or that
    // sorts after the latest version, is refused as unknown.
    if (!wellFormed || *version > latestRegionsVersion_) {
        return regionsVersionRefused("Unknown regions version: " + *version + ".");
    }
    // Example: with 2022/02 as the oldest accepted version, 2022/01 is refused as no longer
    // supported.
    if (!oldestAcceptedRegionsVersion_.empty() && *version < oldestAcceptedRegionsVersion_) {
        return regionsVersionRefused("The regions version " + *version
                                     + " is no longer supported. Use the latest regions version "
                                     + latestRegionsVersion_ + ".");
    }
    return std::nullopt;
}

HttpResponse FakeGooglePlay::patchResource(const FakeAscRequest& request, std::vector<Json>& resources)
{
    const bool isSubscription = request.pathParameters.at("collection") == "subscriptions";
    const std::vector<std::string_view> members = isSubscription ? kSubscriptionMembers : kOneTimeProductMembers;
    const std::string mask = request.queryValue("updateMask").value_or("");
    // A mask that is empty or only whitespace is refused before any other check.
    if (trim(mask).empty()) {
        return invalidArgument("update_mask must contain at least one path.");
    }
    // Mask paths are split on commas and trimmed, so listings, basePlans names two members; any
    // name outside the collection's members refuses the whole patch before anything is stored.
    const std::vector<std::string> paths = split(mask, ",");
    for (const std::string& path : paths) {
        if (std::find(members.begin(), members.end(), trim(path)) == members.end()) {
            return invalidArgument("Invalid update_mask path: \"" + path + "\".");
        }
    }
    // The checks below run in a fixed order and the first failure answers; nothing is stored
    // unless all of them pass.
    if (std::optional<HttpResponse> refusal = refuseRegionsVersion(request)) {
        return *refusal;
    }
    const Json body = Json::parse(request.raw.body, nullptr, false);
    if (!body.is_object()) {
        return invalidArgument("Invalid JSON payload received.");
    }
    const std::string& packageName = request.pathParameters.at("packageName");
    const std::string& productId = request.pathParameters.at("productId");
    // The ids in the body are optional, but when present they must equal the ones in the path.
    if (body.value("packageName", packageName) != packageName || body.value("productId", productId) != productId) {
        return invalidArgument("The package name and product id in the body must match the request path.");
    }
    Json* stored = findProduct(resources, productId);
    if (!stored) {
        return notFound();
    }
    if (std::optional<std::string> problem = regionPriceProblem(*stored, body, isSubscription, regions_)) {
        return invalidArgument(*problem);
    }
    if (std::optional<std::string> region = changedRegionAmong(*stored, body, isSubscription, refusedRegions_)) {
        return invalidArgument("The price for region " + *region + " is outside the allowed range.");
    }
    // A masked member that the body leaves out is erased from the stored resource, so a mask can
    // clear it; members outside the mask keep their stored values.
    for (const std::string& path : paths) {
        const std::string member = trim(path);
        if (body.contains(member)) {
            (*stored)[member] = withStoredStates(stored->value(member, Json()), body.at(member), isSubscription);
        } else {
            stored->erase(member);
        }
    }
    return jsonResponse(200, *stored);
}

HttpResponse FakeGooglePlay::convertRegionPrices(const FakeAscRequest& request) const
{
    const Json body = Json::parse(request.raw.body, nullptr, false);
    const Json* price = body.is_object() ? presentValue(body, "price") : nullptr;
    // Only a valid Money value in USD is converted.
    if (!price || moneyProblem(*price) || price->value("currencyCode", "") != "USD") {
        return invalidArgument("A price in USD is required.");
    }
    const double usd = amountOf(*price);
    Json converted = Json::object();
    double eurRate = kDefaultEurRate;
    bool euroSeen = false;
    // Each region's price is the converted USD amount, and taxAmount is the tax that price
    // includes: 10.99 at a tax rate of 0.25 gives 10.99 × 0.25 / 1.25 = 2.198, which rounds to 2.2
    // in a cents currency.
    for (const Region& region : regions_) {
        const double local = convertedPrice(usd, region);
        const double tax = roundedToUnit(local * region.taxRate / (1 + region.taxRate), region.currency);
        converted[region.code] = Json{{"regionCode", region.code},
                                      {"price", moneyFromAmount(region.currency, local)},
                                      {"taxAmount", moneyFromAmount(region.currency, tax)}};
        // The first region sold in euros sets the rate for the other-regions euro price; with
        // none, kDefaultEurRate applies.
        if (region.currency == "EUR" && !euroSeen) {
            eurRate = region.usdRate;
            euroSeen = true;
        }
    }
    Json answer{
        {"convertedRegionPrices", std::move(converted)},
        {"convertedOtherRegionsPrice",
         Json{{"usdPrice", *price}, {"eurPrice", moneyFromAmount("EUR", std::round(usd * eurRate * 100) / 100)}}}};
    // Lets a test leave regionVersion out of the answer.
    if (!convertOmitsRegionVersion_) {
        answer["regionVersion"] = Json{{"version", latestRegionsVersion_}};
    }
    return jsonResponse(200, answer);
}

double FakeGooglePlay::convertedPrice(double usd, const Region& region)
{
    // Tax is added before rounding: 1.99 USD at usdRate 1 and tax rate 0.2 gives 2.388, which
    // rounds to 2.39 in USD; other currencies go through storeRounded.
    const double value = usd * region.usdRate * (1 + region.taxRate);
    if (region.currency == "USD") {
        return std::round(value * 100) / 100;
    }
    return storeRounded(value, region.currency);
}

double FakeGooglePlay::storeRounded(double value, const std::string& currency)
{
    // Below 1 the value goes up to the next tenth minus a cent (0.83 gives 0.89), and below 200 up
    // to the next whole unit minus a cent (12.3 gives 12.99). Below 20000 it goes up to the next
    // 100 (1234 gives 1300), and above that to the next 1000. A whole-unit currency then rounds up
    // again, so 12.99 becomes 13.
    double local = 0;
    if (value < 1) {
        local = std::round((std::ceil(value * 10) / 10 - 0.01) * 100) / 100;
    } else if (value < 200) {
        local = std::round((std::ceil(value) - 0.01) * 100) / 100;
    } else {
        const double step = value < 20000 ? 100 : 1000;
        local = std::ceil(value / step) * step;
    }
    return isWholeUnitCurrency(currency) ? std::ceil(local) : local;
}

HttpResponse FakeGooglePlay::storePage(const FakeAscRequest& request) const
{
    // The page is chosen by the id query parameter; any other method, path or unknown id gets an
    // HTML 404.
    const auto page = storePages_.find(request.queryValue("id").value_or(""));
    if (request.raw.method != "GET" || request.path != "/store/apps/details" || page == storePages_.end()) {
        return htmlResponse(404,
                            "<!doctype html><html><head><title>Not Found</title></head><body>We're sorry, the "
                            "requested URL was not found on this server.</body></html>");
    }
    return htmlResponse(200, page->second);
}

HttpResponse FakeGooglePlay::jsonResponse(int status, const Json& body)
{
    return HttpResponse{
        .status = status, .headers = {{"Content-Type", "application/json; charset=UTF-8"}}, .body = compactText(body)};
}

HttpResponse FakeGooglePlay::apiError(int code, std::string message, std::string reason)
{
    // The message appears both at the top of the error and in its single errors entry.
    const Json detail{{"message", message}, {"domain", "global"}, {"reason", std::move(reason)}};
    const Json error{
        {"code", code}, {"message", message}, {"status", canonicalStatus(code)}, {"errors", Json::array({detail})}};
    return jsonResponse(code, Json{{"error", error}});
}

HttpResponse FakeGooglePlay::regionsVersionRefused(std::string message)
{
    HttpResponse response = apiError(400, message, "badRequest");
    // Reparses the standard error body to add a BadRequest detail naming regions_version.version
    // as the field at fault.
    Json body = Json::parse(response.body);
    const Json violation{{"field", "regions_version.version"}, {"description", std::move(message)}};
    body["error"]["details"] = Json::array(
        {Json{{"@type", "type.googleapis.com/google.rpc.BadRequest"}, {"fieldViolations", Json::array({violation})}}});
    response.body = compactText(body);
    return response;
}

// Ready-made answers a test can pass to failNext.
HttpResponse FakeGooglePlay::permissionDenied()
{
    return apiError(403, "The caller does not have permission", "forbidden");
}

HttpResponse FakeGooglePlay::apiDisabled(std::string_view projectNumber)
{
    const std::string project(projectNumber);
    return apiError(403,
                    "Google Play Android Developer API has not been used in project " + project
                        + " before or it is disabled. Enable it by visiting "
                          "https://console.developers.google.com/apis/api/androidpublisher.googleapis.com/"
                          "overview?project="
                        + project
                        + " then retry. If you enabled this API recently, wait a few minutes for the action to "
                          "propagate to our systems and retry.",
                    "accessNotConfigured");
}

HttpResponse FakeGooglePlay::quotaExceeded(std::string_view projectNumber)
{
    return apiError(429,
                    "Quota exceeded for quota metric 'Queries' and limit 'Queries per minute' of service "
                    "'androidpublisher.googleapis.com' for consumer 'project_number:"
                        + std::string(projectNumber) + "'.",
                    "rateLimitExceeded");
}

// Zero units or nanos are left out, so money("USD", 0, 0) holds only the currency code.
Json FakeGooglePlay::money(std::string currencyCode, long long units, int nanos)
{
    Json value{{"currencyCode", std::move(currencyCode)}};
    if (units != 0) {
        value["units"] = std::to_string(units);
    }
    if (nanos != 0) {
        value["nanos"] = nanos;
    }
    return value;
}

Json FakeGooglePlay::moneyFromAmount(std::string currencyCode, double amount)
{
    const long long cents = std::llround(amount * 100);
    // 12.99 gives 1299 cents, so units 12 and nanos 990000000; 0.5 gives only nanos 500000000.
    return money(std::move(currencyCode), cents / 100, static_cast<int>(cents % 100) * 10'000'000);
}

std::string FakeGooglePlay::storePageHtml(const std::string& ogTitle, const std::string& ogImage)
{
    // The title element always holds ogTitle, while the og:title and og:image tags appear only
    // when their value is non-empty, so a test can serve a page lacking either.
    std::string html = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + ogTitle
        + "</title><meta property=\"og:type\" content=\"website\">";
    if (!ogTitle.empty()) {
        html += "<meta property=\"og:title\" content=\"" + ogTitle + "\">";
    }
    if (!ogImage.empty()) {
        html += "<meta property=\"og:image\" content=\"" + ogImage + "\">";
    }
    return html + "</head><body><h1>" + ogTitle + "</h1></body></html>";
}

HttpResponse FakeGooglePlay::oauthError(std::string error, std::string description)
{
    // OAuth errors use the token endpoint's flat error shape with status 400, not the API error
    // shape.
    return jsonResponse(400, Json{{"error", std::move(error)}, {"error_description", std::move(description)}});
}

}  // namespace ferrolin
