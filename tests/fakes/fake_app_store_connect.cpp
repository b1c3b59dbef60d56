/*
 * Serves App Store Connect inside the test process as an HttpClient whose send() coroutine takes
 * each request through a fixed order. A request is recorded and logged, waits out latency and any
 * hold, and may be answered by a scripted entry or another origin's handler. Otherwise its bearer
 * token is checked, and it is dispatched to the newest matching route, optionally within an hourly
 * allowance. Routes, scripted answers, keys, apps and the request log are members that tests fill
 * before or between requests. The static builders produce the JSON:API documents and headers that
 * routes return, and collectionPage pages any list with cursors that only this server decodes.
 */
#include "fakes/fake_app_store_connect.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <set>

#include <qcoro/qcorotimer.h>

#include "fakes/fake_asc_api_description.h"
#include "fakes/test_ec_key.h"
#include "foundation/base64.h"
#include "foundation/clock.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/us_pacific_calendar.h"

namespace ferrolin {
namespace {

// Page size used when the request has no limit query; collectionPage checks no maximum itself.
constexpr int kDefaultPageLimit = 50;
// Longest accepted token lifetime, exp minus iat: 1200 seconds is 20 minutes.
constexpr std::int64_t kMaxTokenLifetimeSeconds = 1200;

// Empty pieces are dropped, so "/v1/apps/" and "v1//apps" both give {"v1", "apps"}. Route patterns
// and request paths are split the same way, so their segment counts compare.
std::vector<std::string> pathSegments(std::string_view path)
{
    std::vector<std::string> segments = split(path, "/");
    std::erase_if(segments, [](const std::string& segment) { return segment.empty(); });
    return segments;
}

// Only text with something between the braces counts, so "{}" is compared as a literal segment.
bool isParameter(std::string_view segment)
{
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// Decodes one dot-separated token part: base64 text that must decode and parse to a JSON object.
// Any other JSON value, such as an array, gives none.
std::optional<Json> decodeJsonPart(std::string_view part)
{
    const std::optional<std::string> bytes = base64Decode(part);
    if (!bytes) {
        return std::nullopt;
    }
    Json value = parseJson(*bytes);
    return value.is_object() ? std::optional<Json>(std::move(value)) : std::nullopt;
}

// A cursor is the unpadded base64url text of {"offset": "<n>"}, with the offset stored as a
// string; decodeCursor reads it back.
std::string encodeCursor(std::size_t offset)
{
    const Json cursor{{"offset", std::to_string(offset)}};
    return base64Encode(compactText(cursor), Base64Alphabet::urlSafe, false);
}

// The offset of a cursor this server issued; none for any other text.
std::optional<std::size_t> decodeCursor(const std::string& cursor)
{
    const std::optional<std::string> bytes = base64Decode(cursor);
    try {
        const std::optional<long long> offset
            = bytes ? parseInteger(optionalString(parseJson(*bytes), "offset").value_or("")) : std::nullopt;
        // Zero is refused too. An issued cursor never carries it, because encodeCursor only gets
        // an end of at least 1, given that limit is at least 1.
        return offset && *offset > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(*offset)) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// The built-in apps route is added first. Dispatch tries routes newest first, so any route a test
// adds for GET /v1/apps takes precedence.
FakeAppStoreConnect::FakeAppStoreConnect(Sleeper& sleeper, std::string baseUrl)
    : sleeper_(sleeper)
    , baseUrl_(std::move(baseUrl))
{
    route("GET", "/v1/apps", [this](const FakeAscRequest& request) { return listApps(request); });
}

void FakeAppStoreConnect::serveOrigin(std::string baseUrl, Handler handler)
{
    // Keyed by origin only, so the path of baseUrl is ignored, and a second call for the same
    // origin replaces the handler.
    origins_[urlOrigin(baseUrl)] = std::move(handler);
}

void FakeAppStoreConnect::addApiKey(std::string keyId, std::string issuerId, std::string publicKeyPem)
{
    keys_[std::move(keyId)] = ApiKey{.issuerId = std::move(issuerId), .publicKeyPem = std::move(publicKeyPem)};
    // A replaced key may refuse a token that its predecessor accepted.
    verifiedTokens_.clear();
}

void FakeAppStoreConnect::addApp(Json app)
{
    // Stored as given. listApps filters and sorts copies on each request, so apps added later show
    // up in later answers.
    apps_.push_back(std::move(app));
}

void FakeAppStoreConnect::route(std::string method, std::string pattern, Handler handler)
{
    // A null owner means the route answers every request that matches.
    route(std::move(method), std::move(pattern), std::move(handler), nullptr);
}

void FakeAppStoreConnect::route(std::string method, std::string pattern, Handler handler, Owner owns)
{
    // The pattern is split once here, and dispatch compares these segments with the request's.
    routes_.push_back(Route{.method = std::move(method),
                            .segments = pathSegments(pattern),
                            .handler = std::move(handler),
                            .owns = std::move(owns)});
}

void FakeAppStoreConnect::enqueue(std::string method, std::string path, HttpResponse response)
{
    // Appended at the back. takeScripted takes the first entry whose method and path match, so
    // entries for one path are used in the order added, while entries for other paths keep
    // waiting.
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::move(response),
                                 .error = std::nullopt,
                                 .hang = false});
}

void FakeAppStoreConnect::failNext(const std::string& method, const std::string& path, int status, int times)
{
    // A times of zero or below enqueues nothing.
    for (int i = 0; i < times; ++i) {
        enqueue(method, path, storeErrorResponse(status));
    }
}

void FakeAppStoreConnect::enqueueTransportError(std::string method, std::string path, HttpError::Kind kind,
                                                std::string message)
{
    // With an error and no response, send() throws this error instead of answering.
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::nullopt,
                                 .error = HttpError(kind, std::move(message)),
                                 .hang = false});
}

void FakeAppStoreConnect::enqueueSlowAnswer(std::string method, std::string path, std::chrono::milliseconds delay)
{
    // With slowAnswer set, send() takes the normal path and only waits after dispatch, so the
    // token check and the route both run before the delay.
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::nullopt,
                                 .error = std::nullopt,
                                 .hang = false,
                                 .slowAnswer = delay});
}

void FakeAppStoreConnect::enqueueHang(std::string method, std::string path)
{
    // hang makes send() wait for the request's own timeout on the sleeper and then throw a
    // timed-out error.
    scripted_.push_back(Scripted{.method = std::move(method),
                                 .path = std::move(path),
                                 .response = std::nullopt,
                                 .error = std::nullopt,
                                 .hang = true});
}

void FakeAppStoreConnect::releaseResponses()
{
    // Cleared before resuming, so the resumed coroutines, and any request that starts meanwhile,
    // pass HeldResponse without parking again.
    holding_ = false;
    // The exchange empties held_ before any waiter runs. Each resume runs that request until its
    // next suspension or its end.
    for (const std::coroutine_handle<> waiter : std::exchange(held_, {})) {
        waiter.resume();
    }
}

int FakeAppStoreConnect::requestCount(std::string_view method, std::string_view path) const
{
    // Counts over the whole log, including requests answered by scripts or by other origins.
    return countRequests(requests_, method, path);
}

std::optional<std::string> FakeAppStoreConnect::today() const
{
    if (clock_ == nullptr) {
        return std::nullopt;
    }
    // Needs setClock; the date is the US Pacific date of the clock's current instant.
    return usPacificToday(clock_->now());
}

void FakeAppStoreConnect::record(const HttpRequest& request) const
{
    // Only App Store Connect requests: the API description knows no other host.
    if (recording_ && urlOrigin(request.url) == urlOrigin(baseUrl_)) {
        recordFakeRequest("FERROLIN_FAKE_ASC_RECORD", request);
    }
}

QCoro::Task<HttpResponse> FakeAppStoreConnect::send(HttpRequest request)
{
    // Recording comes before any hold or scripted answer, so the file lists every request sent to
    // the API host, even those a script answers.
    record(request);
    FakeAscRequest parsed = parseFakeRequest(request);
    // The log keeps its own copy. Authorization is written back later through the index, because
    // other requests may append to requests_ while this one is suspended and move its elements.
    requests_.push_back(parsed);
    const std::size_t index = requests_.size() - 1;
    ++inFlight_;
    maxConcurrent_ = std::max(maxConcurrent_, inFlight_);
    // Decrements inFlight_ on every exit from the coroutine, whether by co_return, a thrown
    // HttpError or a hang's timeout, so inFlight() counts only unfinished requests.
    struct LeaveOnExit {
        int& inFlight;
        ~LeaveOnExit() { --inFlight; }
    } leave{inFlight_};

    // Answers never come back synchronously, so concurrent requests overlap as on a network.
    if (latency_.count() > 0) {
        // Latency waits on the injected sleeper so that virtual time governs it. Without latency,
        // a zero-length Qt timer provides the suspension.
        co_await sleeper_.sleep(latency_);
    } else {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // Parks here while holdResponses() is in effect. The wait comes after latency, so held
    // requests are already logged and counted in flight.
    co_await HeldResponse{this};
    std::optional<std::chrono::milliseconds> slowAnswer;
    // A slow answer is consumed here but only remembered. Every other scripted entry answers now,
    // before the origin check and the token check.
    if (std::optional<Scripted> scripted = takeScripted(parsed); scripted && scripted->slowAnswer) {
        slowAnswer = scripted->slowAnswer;
    } else if (scripted) {
        if (scripted->hang) {
            // The hang lasts the request's own timeout, then fails as a real time-out would.
            co_await sleeper_.sleep(request.timeout);
            throw HttpError::timedOut(request.url, request.timeout);
        }
        if (scripted->error) {
            throw *scripted->error;
        }
        co_return *scripted->response;
    }
    // Requests to another origin need no token and skip the description and the routes. Without a
    // served origin, they fail as a refused connection.
    if (parsed.origin != urlOrigin(baseUrl_)) {
        const auto served = origins_.find(parsed.origin);
        if (served == origins_.end()) {
            throw HttpError::connectionFailed(request.url, "connection refused");
        }
        co_return served->second(parsed);
    }
    // Only requests to the API origin reach this check. A failed token answers 401 without running
    // any route or counting against the hourly limit.
    parsed.authorized = isAuthorized(request);
    requests_[index].authorized = parsed.authorized;
    if (!parsed.authorized) {
        co_return storeErrorResponse(401);
    }
    // Without setHourlyRequestLimit, every authorized request is dispatched directly.
    HttpResponse response = hourlyLimit_ ? dispatchWithinHourlyLimit(parsed) : dispatch(parsed);
    if (slowAnswer) {
        // The delay comes after dispatch, so the route's side effects have already happened when
        // the answer is held back.
        co_await sleeper_.sleep(*slowAnswer);
    }
    co_return response;
}

void FakeAppStoreConnect::setHourlyRequestLimit(int limit)
{
    // Counting starts over, and the window opens at the next allowed request.
    hourlyLimit_ = limit;
    hourlyUsed_ = 0;
    hourStart_.reset();
}

HttpResponse FakeAppStoreConnect::dispatchWithinHourlyLimit(FakeAscRequest& request)
{
    // An hour after the first counted request, the window resets and the allowance is full again.
    // Without a clock hourStart_ stays empty, so the window never resets.
    if (clock_ != nullptr && hourStart_ && !clock_->now().isBefore(hourStart_->addHours(1))) {
        hourlyUsed_ = 0;
        hourStart_.reset();
    }
    // With a limit of 3, requests one to three pass with 2, 1 and 0 remaining; the fourth is
    // refused and still shows 0. Refused requests do not count.
    const bool allowed = hourlyUsed_ < *hourlyLimit_;
    if (allowed) {
        ++hourlyUsed_;
        if (!hourStart_ && clock_ != nullptr) {
            hourStart_ = clock_->now();
        }
    }
    // A refused request never reaches dispatch, so the API description does not judge it either.
    HttpResponse response = allowed ? dispatch(request) : rateLimitedResponse(std::nullopt);
    // Any x-rate-limit header from the route, or jsonResponse's fixed one, is removed by a
    // case-insensitive match, so exactly one header with this window's numbers remains.
    std::erase_if(response.headers, [](const auto& header) { return toLowerAscii(header.first) == "x-rate-limit"; });
    response.headers.emplace_back("x-rate-limit",
                                  "user-hour-lim:" + std::to_string(*hourlyLimit_)
                                      + ";user-hour-rem:" + std::to_string(*hourlyLimit_ - hourlyUsed_) + ";");
    return response;
}

std::optional<FakeAppStoreConnect::Scripted> FakeAppStoreConnect::takeScripted(const FakeAscRequest& request)
{
    // First match in insertion order. The query is not compared, so a script for a path answers it
    // whatever the query is.
    const auto found = std::find_if(scripted_.begin(), scripted_.end(), [&](const Scripted& scripted) {
        return scripted.method == request.raw.method && scripted.path == request.path;
    });
    if (found == scripted_.end()) {
        return std::nullopt;
    }
    // Moved out and erased, so each scripted entry answers exactly one request.
    Scripted scripted = std::move(*found);
    scripted_.erase(found);
    return scripted;
}

bool FakeAppStoreConnect::hasExpired(std::int64_t expiresAt) const
{
    // Compares whole seconds since the epoch with exp, so a token whose exp equals the current
    // second counts as expired.
    return clock_ != nullptr && clock_->now().microsecondsSinceEpoch() / 1'000'000 >= expiresAt;
}

bool FakeAppStoreConnect::isAuthorized(const HttpRequest& request) const
{
    const std::string authorization = headerValue(request.headers, "Authorization");
    // The scheme is matched case-sensitively and with one space. Anything else, including a
    // missing header, is unauthorized.
    if (!startsWith(authorization, "Bearer ")) {
        return false;
    }
    // Seven is the length of "Bearer ", so token is the text after it.
    std::string token = authorization.substr(7);
    // A token's signature and claims depend only on its text and the keys, and an operation sends
    // the same token with each of its requests: checking them once keeps the server's work out of
    // the client's timings (App Store Connect does it on its own machines). Expiry depends on the
    // time, so it is judged on every request.
    if (const auto verified = verifiedTokens_.find(token); verified != verifiedTokens_.end()) {
        // A cached token only needs its expiry judged again.
        return !hasExpired(verified->second);
    }
    const std::vector<std::string> parts = split(token, ".");
    // The token must have exactly three dot-separated parts: header, claims and signature.
    if (parts.size() != 3) {
        return false;
    }
    try {
        const std::optional<Json> header = decodeJsonPart(parts[0]);
        const std::optional<Json> claims = decodeJsonPart(parts[1]);
        const std::optional<std::string> signature = base64Decode(parts[2]);
        // Header and claims must be JSON objects and the signature valid base64; alg must be ES256
        // and typ JWT.
        if (!header || !claims || !signature || optionalString(*header, "alg") != "ES256"
            || optionalString(*header, "typ") != "JWT") {
            return false;
        }
        // The kid picks the registered key, and the claims must name that key's issuer and the App
        // Store Connect audience.
        const auto key = keys_.find(optionalString(*header, "kid").value_or(""));
        if (key == keys_.end() || optionalString(*claims, "iss") != key->second.issuerId
            || optionalString(*claims, "aud") != "appstoreconnect-v1") {
            return false;
        }
        // Any exception raised by these claim checks is caught below, and the token is refused.
        const std::int64_t expiresAt = requireInt(*claims, "exp");
        const std::int64_t lifetime = expiresAt - requireInt(*claims, "iat");
        // The lifetime must be 1 to 1200 seconds: iat 1000 with exp 2200 passes, while exp 2201
        // fails. The signature is verified over the first two parts joined by a dot, exactly as
        // sent.
        if (lifetime <= 0 || lifetime > kMaxTokenLifetimeSeconds
            || !verifyEs256(key->second.publicKeyPem, parts[0] + "." + parts[1], *signature)) {
            return false;
        }
        // Only tokens that passed every check are cached, together with their exp; expiry is still
        // judged just below and on every later request.
        verifiedTokens_.emplace(std::move(token), expiresAt);
        return !hasExpired(expiresAt);
    } catch (const std::exception&) {
        return false;
    }
}

HttpResponse FakeAppStoreConnect::dispatch(FakeAscRequest& request) const
{
    // The API description's refusal comes before any route, so a test's route never answers a
    // request the description rejects.
    if (std::optional<HttpResponse> refused = FakeAscApiDescription::instance().refusal(request)) {
        return *refused;
    }
    const std::vector<std::string> segments = pathSegments(request.path);
    const Route* refused = nullptr;
    std::map<std::string, std::string> refusedParameters;
    // Newest routes first, so a later route for the same method and pattern replaces an earlier
    // one.
    for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
        // Segment counts must be equal, so a parameter stands for exactly one segment.
        if (route->method != request.raw.method || route->segments.size() != segments.size()) {
            continue;
        }
        std::map<std::string, std::string> parameters;
        bool matches = true;
        for (std::size_t i = 0; i < segments.size() && matches; ++i) {
            const std::string& expected = route->segments[i];
            if (isParameter(expected)) {
                // The braces are stripped for the key: "{appId}" against "123" stores appId = 123.
                parameters[expected.substr(1, expected.size() - 2)] = segments[i];
            } else {
                matches = expected == segments[i];
            }
        }
        if (!matches) {
            continue;
        }
        // Set before owns runs, so an owner can judge the request by its path parameters.
        request.pathParameters = parameters;
        if (route->owns && !route->owns(request)) {
            // Only the newest refusing route is remembered. If no older route accepts the request,
            // that route answers with its own parameters restored.
            if (refused == nullptr) {
                refused = &*route;
                refusedParameters = std::move(parameters);
            }
            continue;
        }
        return route->handler(request);
    }
    if (refused != nullptr) {
        request.pathParameters = std::move(refusedParameters);
        return refused->handler(request);
    }
    // When no route matches the method and path, the answer is a 404 error document.
    return notFoundResponse("The path provided does not match a defined resource type.");
}

HttpResponse FakeAppStoreConnect::listApps(const FakeAscRequest& request) const
{
    // The filter compares the whole bundle id exactly; without it, every app is listed.
    const std::optional<std::string> bundleId = request.queryValue("filter[bundleId]");
    std::vector<Json> apps;
    for (const Json& app : apps_) {
        const Json& attributes = app.contains("attributes") ? app.at("attributes") : Json::object();
        if (!bundleId || optionalString(attributes, "bundleId") == *bundleId) {
            apps.push_back(app);
        }
    }
    // Only sort=name is applied here; any other sort value leaves the apps in the order they were
    // added.
    if (request.queryValue("sort") == "name") {
        const auto nameOf = [](const Json& app) {
            return app.contains("attributes") ? optionalString(app.at("attributes"), "name").value_or("") : "";
        };
        // The stable sort keeps apps with equal names in the order addApp() added them; apps
        // without a name sort first.
        std::ranges::stable_sort(apps, [&](const Json& a, const Json& b) { return nameOf(a) < nameOf(b); });
    }
    return collectionPage(request, apps);
}

HttpResponse FakeAppStoreConnect::jsonResponse(int status, const Json& body, HttpHeaders extraHeaders)
{
    // Every answer carries a fixed x-rate-limit header unless dispatchWithinHourlyLimit replaces
    // it. Extra headers follow the defaults.
    HttpHeaders headers{{"Content-Type", "application/json"},
                        {"x-rate-limit", "user-hour-lim:3600;user-hour-rem:3599;"}};
    headers.insert(headers.end(), extraHeaders.begin(), extraHeaders.end());
    return HttpResponse{.status = status, .headers = std::move(headers), .body = compactText(body)};
}

HttpResponse FakeAppStoreConnect::errorResponse(int status, std::string code, std::string title, std::string detail)
{
    return errorResponse(status, std::move(code), std::move(title), std::move(detail), Json());
}

HttpResponse FakeAppStoreConnect::errorResponse(int status, std::string code, std::string title, std::string detail,
                                                Json source)
{
    // A fixed id per status keeps answers, and the error texts built from them, comparable.
    std::string id = std::to_string(status);
    // Pads the status with zeros to twelve digits, so 404 ends the id as 000000000404.
    id.insert(0, 12 - std::min<std::size_t>(id.size(), 12), '0');
    Json error{{"id", "5a1e0c2e-7d3b-4c8f-9f00-" + id},
               {"status", std::to_string(status)},
               {"code", std::move(code)},
               {"title", std::move(title)},
               {"detail", std::move(detail)}};
    // A null source, the default of the four-argument overload, leaves the member out.
    if (!source.is_null()) {
        error["source"] = std::move(source);
    }
    // The document holds a single error.
    return jsonResponse(status, Json{{"errors", Json::array({error})}});
}

HttpResponse FakeAppStoreConnect::notFoundResponse(std::string detail)
{
    return errorResponse(404, "NOT_FOUND", "The specified resource does not exist", std::move(detail));
}

HttpResponse FakeAppStoreConnect::resourceNotFoundResponse(const std::string& type)
{
    return notFoundResponse("There is no resource of type '" + type + "' with this id.");
}

HttpResponse FakeAppStoreConnect::rateLimitedResponse(std::optional<std::string> retryAfter)
{
    HttpResponse response = errorResponse(429, "RATE_LIMIT_EXCEEDED", "The request rate limit has been reached.",
                                          "We've received too many requests for this API. Please wait and try "
                                          "again or slow down your request rate.");
    if (retryAfter) {
        // Retry-After is added only when given; storeErrorResponse(429) and the hourly limit pass
        // none.
        response.headers.emplace_back("Retry-After", *retryAfter);
    }
    return response;
}

HttpResponse FakeAppStoreConnect::storeErrorResponse(int status)
{
    // Each listed status has its fixed code and texts. Every other status, 5xx included, gets
    // UNEXPECTED_ERROR carrying that status.
    switch (status) {
    case 400:
        return errorResponse(400, "PARAMETER_ERROR.INVALID", "A parameter has an invalid value",
                             "A parameter of the request has an invalid value.");
    case 401:
        return errorResponse(401, "NOT_AUTHORIZED", "Authentication credentials are missing or invalid.",
                             "Provide a properly configured and signed bearer token, and make sure that it has not "
                             "expired. Learn more about Generating Tokens for API Requests "
                             "https://developer.apple.com/go/?id=api-generating-tokens");
    case 403:
        return errorResponse(403, "FORBIDDEN_ERROR", "This request is forbidden for security reasons",
                             "The API key in use does not allow this request");
    case 404:
        // 404 goes through notFoundResponse, so its code and title match the routes' own 404s.
        return notFoundResponse("The specified resource does not exist.");
    case 409:
        return errorResponse(409, "ENTITY_ERROR", "There is a problem with the request entity",
                             "The request entity could not be processed.");
    case 429:
        return rateLimitedResponse(std::nullopt);
    default:
        return errorResponse(status, "UNEXPECTED_ERROR", "An unexpected error occurred.",
                             "An unexpected error occurred on the server side.");
    }
}

HttpResponse FakeAppStoreConnect::collectionPage(const FakeAscRequest& request, const std::vector<Json>& items,
                                                 const std::vector<Json>& included) const
{
    // The limit text is kept for the error detail, and no maximum is checked here.
    const std::string limitText = request.queryValue("limit").value_or(std::to_string(kDefaultPageLimit));
    const std::optional<long long> limit = parseInteger(limitText);
    // A limit that is not an integer, or is below 1, answers 400 with a source naming the limit
    // parameter.
    if (!limit || *limit < 1) {
        return errorResponse(400, "PARAMETER_ERROR.INVALID", "A parameter has an invalid value",
                             "'" + limitText + "' is not a valid value for the parameter 'limit'.",
                             Json{{"parameter", "limit"}});
    }
    std::size_t offset = 0;
    if (const std::optional<std::string> cursor = request.queryValue("cursor")) {
        const std::optional<std::size_t> decoded = decodeCursor(*cursor);
        if (!decoded) {
            return errorResponse(400, "PARAMETER_ERROR.INVALID", "A parameter has an invalid value",
                                 "'" + *cursor + "' is not a valid value for the parameter 'cursor'.",
                                 Json{{"parameter", "cursor"}});
        }
        // A cursor past the end is clamped, so the page comes back empty rather than out of range.
        offset = std::min(*decoded, items.size());
    }
    // With 120 items and limit 50, offsets 0, 50 and 100 give 50, 50 and 20 items. Only the first
    // two pages get a next link, carrying cursors for 50 and 100.
    const std::size_t end = std::min(offset + static_cast<std::size_t>(*limit), items.size());
    Json links{{"self", request.raw.url}};
    if (end < items.size()) {
        // The next link keeps the request's query in order, drops any earlier cursor, appends the
        // new one at the end, and is built on the base URL.
        std::vector<std::pair<std::string, std::string>> query = request.query;
        std::erase_if(query, [](const auto& entry) { return entry.first == "cursor"; });
        query.emplace_back("cursor", encodeCursor(end));
        links["next"] = url(request.path, query);
    }
    Json data = Json::array();
    for (std::size_t i = offset; i < end; ++i) {
        data.push_back(items[i]);
        // Each page item is a copy, so trimming its relationship data leaves the stored resource
        // whole.
        keepIncludedRelationshipData(data.back(), request);
    }
    Json body{{"data", std::move(data)}};
    if (!included.empty()) {
        // included appears only when the caller passes resources for it.
        body["included"] = Json(included);
    }
    body["links"] = std::move(links);
    // total counts all items, not just this page's, and limit echoes the parsed value.
    body["meta"] = Json{{"paging", Json{{"total", items.size()}, {"limit", *limit}}}};
    return jsonResponse(200, body);
}

void FakeAppStoreConnect::keepIncludedRelationshipData(Json& resource, const FakeAscRequest& request)
{
    // Resources without a relationships object are left unchanged.
    if (!resource.is_object() || !resource.contains("relationships") || !resource.at("relationships").is_object()) {
        return;
    }
    // include is a comma-separated list of relationship names, each compared whole.
    const std::vector<std::string> included = split(request.queryValue("include").value_or(""), ",");
    for (auto& [name, relationship] : resource.at("relationships").items()) {
        if (std::ranges::find(included, name) == included.end() && relationship.is_object()
            && relationship.contains("data")) {
            // Relationships that are not included lose their data. One left with no members gets a
            // related link of "/" plus its name, so it does not stay an empty object.
            relationship.erase("data");
            if (relationship.empty()) {
                relationship["links"] = Json{{"related", "/" + name}};
            }
        }
    }
}

void FakeAppStoreConnect::keepRequestedFields(Json& resource, const FakeAscRequest& request)
{
    // The field set is looked up by the resource's own type, so fields[apps] applies only to apps
    // resources.
    const std::optional<std::string> fields = request.queryValue("fields[" + resource.value("type", "") + "]");
    if (!fields) {
        return;
    }
    const std::vector<std::string> names = split(*fields, ",");
    // Both members are trimmed by the same name list; other members, such as id and type, are
    // untouched.
    for (const char* member : {"attributes", "relationships"}) {
        if (!resource.contains(member) || !resource.at(member).is_object()) {
            continue;
        }
        Json kept = Json::object();
        for (const auto& [name, value] : resource.at(member).items()) {
            if (std::ranges::find(names, name) != names.end()) {
                kept[name] = value;
            }
        }
        // Names missing from the list are dropped, and a listed name the resource lacks is not
        // added.
        resource[member] = std::move(kept);
    }
}

Json FakeAppStoreConnect::resourceReference(const std::string& type, const std::string& id)
{
    return Json{{"type", type}, {"id", id}};
}

Json FakeAppStoreConnect::toOneRelationship(const std::string& type, const std::string& id)
{
    return Json{{"data", resourceReference(type, id)}};
}

std::string FakeAppStoreConnect::url(std::string_view path,
                                     const std::vector<std::pair<std::string, std::string>>& query) const
{
    // Keys and values are percent-encoded with Qt, so filter[bundleId] becomes
    // filter%5BbundleId%5D. The first pair follows "?" and the rest follow "&".
    std::string text = baseUrl_ + std::string(path);
    char separator = '?';
    for (const auto& [key, value] : query) {
        text += separator;
        text += QUrl::toPercentEncoding(QString::fromStdString(key)).toStdString() + "="
            + QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
        separator = '&';
    }
    return text;
}

}  // namespace ferrolin
