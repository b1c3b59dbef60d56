/*
 * Fetches a competitor's App Store prices market by market and folds every per-market outcome into
 * one CompetitorFetchResult. fetch first runs one lookup per normalized market through inChunks,
 * using wrappers built by perMarket. It then runs one page request per market. It takes the app's
 * identity from the first lookup that found it, or from one extra lookup. Each request becomes a
 * per-market result through failureOfStatus or failureOf, so one bad market does not end the run.
 * Finally summarise turns the statuses into failure texts and an overall status, and a shared
 * alive_ flag stops the run once the adapter is destroyed.
 */
#include "services/apple/apple_competitor_store_adapter.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <exception>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "services/apple/competitor_lookup_input.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"

namespace ferrolin {

namespace {

// Pairs a fetch status with the error code that summarise later reports as "market:code".
struct MarketFailure {
    CompetitorCountryFetchStatus status;
    std::string code;
};

// Thrown at each liveness check in fetch and in perMarket once alive_ has expired.
StateError adapterClosed()
{
    return StateError("The competitor price lookup was closed before it finished");
}

QString percentEncoded(std::string_view value)
{
    // QUrl::toPercentEncoding leaves only letters, digits and "-._~" unencoded, so its output is
    // ASCII and fromLatin1 reads it without loss.
    return QString::fromLatin1(
        QUrl::toPercentEncoding(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))));
}

// Values are encoded before QUrlQuery sees them: it would leave "+" as it is, which servers
// read as a blank.
std::string lookupUrl(const std::string& baseUrl, std::string_view appId, std::string_view market)
{
    QUrl url(QString::fromStdString(baseUrl + "/lookup"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), percentEncoded(appId));
    query.addQueryItem(QStringLiteral("country"), percentEncoded(market));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string pageUrl(const std::string& baseUrl, std::string_view appId, std::string_view market)
{
    const std::string segment = toLowerAscii(market);
    // Percent-encoded dots are still dots to every URL parser, so ".." would climb a level.
    if (segment == "." || segment == "..") {
        throw ArgumentError("A market code cannot be a path step");
    }
    const QUrl url(QString::fromStdString(baseUrl) + "/" + percentEncoded(segment) + "/app/id" + percentEncoded(appId));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

MarketFailure failureOfStatus(int status)
{
    // Maps a status to a failure: 404 gives notFound "not_found", 429 gives rateLimited
    // "rate_limited", and anything else gives failed with the status in the code, e.g. 503 gives
    // "http_503".
    if (status == 404) {
        return {CompetitorCountryFetchStatus::notFound, "not_found"};
    }
    if (status == 429) {
        return {CompetitorCountryFetchStatus::rateLimited, "rate_limited"};
    }
    return {CompetitorCountryFetchStatus::failed, "http_" + std::to_string(status)};
}

// Whatever went wrong with one request ends in that market's result.
MarketFailure failureOf(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the exception's type is inspected. An HttpError of any kind other than
        // timeout, and any other exception, falls through to "request_failed".
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        if (httpError.kind() == HttpError::Kind::timeout) {
            return {CompetitorCountryFetchStatus::timeout, "timeout"};
        }
    } catch (...) { }
    return {CompetitorCountryFetchStatus::failed, "request_failed"};
}

CompetitorCountryResult failedCountry(std::string market, MarketFailure failure)
{
    return {.countryCode = std::move(market),
            .status = failure.status,
            .price = std::nullopt,
            .app = std::nullopt,
            .errorCode = std::move(failure.code)};
}

CompetitorIapCountryResult failedIapCountry(std::string market, MarketFailure failure)
{
    return {
        .countryCode = std::move(market), .status = failure.status, .items = {}, .errorCode = std::move(failure.code)};
}

// Throws on JSON that is not an object or holds values of the wrong kind; the caller turns that
// into "request_failed".
CompetitorCountryResult countryResultFrom(const HttpResponse& response, const std::string& appId,
                                          const std::string& market)
{
    // The status is checked before parsing, so a non-200 body is never read as JSON.
    if (response.status != 200) {
        return failedCountry(market, failureOfStatus(response.status));
    }
    const Json body = parseJson(response.body);
    if (!body.is_object()) {
        throw FormatError("The lookup answer is not a JSON object");
    }
    const Json* results = optionalArray(body, "results");
    // A missing or empty "results" array gives the empty status, which summarise counts as a
    // failure for lookups.
    if (!results || results->empty()) {
        return failedCountry(market, {CompetitorCountryFetchStatus::empty, "empty_result"});
    }
    const Json& first = results->front();
    if (!first.is_object()) {
        throw FormatError("The first lookup result is not a JSON object");
    }
    const std::optional<double> price = optionalDouble(first, "price");
    std::optional<std::string> currency = optionalString(first, "currency");
    // Both a price and a non-empty currency are required. A price of 0 still passes.
    if (!price || !currency || currency->empty()) {
        return failedCountry(market, {CompetitorCountryFetchStatus::parseFailed, "price_parse_failed"});
    }
    std::optional<std::string> iconUrl = optionalString(first, "artworkUrl100");
    // Prefers the 100-pixel artwork and uses the 512 one only when the first is absent.
    if (!iconUrl) {
        iconUrl = optionalString(first, "artworkUrl512");
    }
    // priceUsd is not filled by this adapter.
    CountryPrice countryPrice{.countryCode = market,
                              .price = *price,
                              .currency = std::move(*currency),
                              .priceUsd = std::nullopt,
                              .formattedPrice = optionalString(first, "formattedPrice")};
    CompetitorApp app{.id = appId,
                      .platform = CompetitorStorePlatform::appStore,
                      .name = optionalString(first, "trackName"),
                      .iconUrl = std::move(iconUrl),
                      .developerName = optionalString(first, "artistName")};
    return {.countryCode = market,
            .status = CompetitorCountryFetchStatus::success,
            .price = std::move(countryPrice),
            .app = std::move(app),
            .errorCode = std::nullopt};
}

// A page without readable rows that still talks about in-app purchases has rows the pattern
// missed; one that does not has none.
bool mentionsInAppPurchases(const std::string& html)
{
    const QString lower = QString::fromStdString(html).toLower();
    // QString lowercases with Unicode rules, so non-ASCII page text folds before the lowercase
    // needles are searched. The second needle is the same phrase with a non-breaking hyphen.
    return lower.contains(QStringLiteral("in-app purchase")) || lower.contains(QStringLiteral("in\u2011app purchase"))
        || lower.contains(QStringLiteral("app i\u00e7i sat\u0131n"));
}

CompetitorIapCountryResult iapCountryResultFrom(const HttpResponse& response, const std::string& market)
{
    if (response.status != 200) {
        return failedIapCountry(market, failureOfStatus(response.status));
    }
    // Any parsed row makes the market a success, whether or not its price could be read.
    std::vector<IAPItem> items = AppleCompetitorStoreAdapter::parseIapItems(response.body, market);
    if (!items.empty()) {
        return {.countryCode = market,
                .status = CompetitorCountryFetchStatus::success,
                .items = std::move(items),
                .errorCode = std::nullopt};
    }
    // No rows but a mention means the rows were missed (parseFailed); no mention means the page
    // genuinely has none (empty).
    if (mentionsInAppPurchases(response.body)) {
        return failedIapCountry(market, {CompetitorCountryFetchStatus::parseFailed, "iap_parse_failed"});
    }
    return failedIapCountry(market, {CompetitorCountryFetchStatus::empty, "iap_empty"});
}

std::string failureText(const std::string& market, const std::optional<std::string>& errorCode,
                        CompetitorCountryFetchStatus status)
{
    // The error code is preferred over the status name, e.g. "DE:timeout".
    return market + ":" + (errorCode ? *errorCode : std::string(name(status)));
}

// An empty page is an app without in-app purchases, which is a finding, not a failure; an
// empty lookup means the app is not sold in that market, which is.
void summarise(CompetitorFetchResult& result)
{
    std::size_t good = 0;
    for (const CompetitorCountryResult& country : result.countryResults) {
        if (country.status == CompetitorCountryFetchStatus::success) {
            ++good;
        } else {
            result.failures.push_back(failureText(country.countryCode, country.errorCode, country.status));
        }
    }
    for (const CompetitorIapCountryResult& country : result.iapCountryResults) {
        if (country.status == CompetitorCountryFetchStatus::success
            || country.status == CompetitorCountryFetchStatus::empty) {
            ++good;
        } else {
            result.failures.push_back(failureText(country.countryCode, country.errorCode, country.status));
        }
    }
    // With no markets both lists are empty, good is 0, and the result is failed. For example, two
    // successful lookups plus one parseFailed page give good 2 of 3, so the result is partial.
    const std::size_t all = result.countryResults.size() + result.iapCountryResults.size();
    if (good == all && all > 0) {
        result.overallStatus = CompetitorOverallFetchStatus::success;
    } else if (good == 0) {
        result.overallStatus = CompetitorOverallFetchStatus::failed;
    } else {
        result.overallStatus = CompetitorOverallFetchStatus::partial;
    }
}

}  // namespace

AppleCompetitorStoreAdapter::AppleCompetitorStoreAdapter(HttpClient& client, const Clock& clock,
                                                         std::chrono::milliseconds timeout, std::string lookupBaseUrl,
                                                         std::string webBaseUrl)
    : client_(client)
    , clock_(clock)
    , timeout_(timeout)
    , lookupBaseUrl_(std::move(lookupBaseUrl))
    , webBaseUrl_(std::move(webBaseUrl))
{ }

template <typename Result>
std::function<QCoro::Task<Result>(std::string)> AppleCompetitorStoreAdapter::perMarket(
    QCoro::Task<Result> (AppleCompetitorStoreAdapter::*fetchMarket)(std::string, std::string), std::string appId)
{
    // Only a weak_ptr is held, so the wrapper sees the adapter's destruction. The check runs when
    // inChunks creates each task, which happens for a whole chunk before the chunk is awaited;
    // `this` is used only after the check passes.
    return [this, fetchMarket, alive = std::weak_ptr<bool>(alive_), appId = std::move(appId)](std::string market) {
        if (alive.expired()) {
            throw adapterClosed();
        }
        return (this->*fetchMarket)(appId, std::move(market));
    };
}

QCoro::Task<CompetitorFetchResult> AppleCompetitorStoreAdapter::fetch(std::string appId,
                                                                      std::vector<std::string> markets,
                                                                      bool includeAppPrices, bool includeIapPrices,
                                                                      CompetitorFetchProgressCallback onProgress)
{
    // The normalized list drives both passes, the extra lookup and the progress total.
    const std::string id = checkedCompetitorAppId(appId);
    const std::vector<std::string> normalized = normalizeCompetitorMarkets(markets);
    const int count = static_cast<int>(normalized.size());
    // Without app prices the app's identity still comes from one lookup.
    const bool extraLookup = !includeAppPrices && count > 0;
    // For example, 4 markets with app prices off and in-app prices on give a total of 0 + 4 + 1 =
    // 5.
    const int total = (includeAppPrices ? count : 0) + (includeIapPrices ? count : 0) + (extraLookup ? 1 : 0);
    int completed = 0;
    // All reporters share `completed` by reference, so progress counts across both passes up to
    // total. The references stay valid because they live in fetch's coroutine frame, which
    // outlasts every await below.
    const auto reporter = [&completed, total, &onProgress](bool isIapPrice) {
        return std::function<void(const std::string&)>([&completed, total, &onProgress,
                                                        isIapPrice](const std::string& market) {
            ++completed;
            if (onProgress) {
                onProgress({.completed = completed, .total = total, .isIapPrice = isIapPrice, .countryCode = market});
            }
        });
    };

    // The weak_ptr is copied into the frame so liveness can be checked after each await without
    // touching `this`.
    const std::weak_ptr<bool> alive = alive_;
    CompetitorFetchResult result;
    if (includeAppPrices) {
        result.countryResults = co_await inChunks<std::string, CompetitorCountryResult>(
            normalized, perMarket(&AppleCompetitorStoreAdapter::fetchCountry, id), reporter(false), kLookupChunkSize);
    }
    if (includeIapPrices) {
        // Checked between the passes, so a destroyed adapter does not start the page pass.
        if (alive.expired()) {
            throw adapterClosed();
        }
        result.iapCountryResults = co_await inChunks<std::string, CompetitorIapCountryResult>(
            normalized, perMarket(&AppleCompetitorStoreAdapter::fetchIapCountry, id), reporter(true), kPageChunkSize);
    }
    // The identity comes from the first lookup that carried an app, in market order.
    const auto found = std::find_if(result.countryResults.begin(), result.countryResults.end(),
                                    [](const CompetitorCountryResult& country) { return country.app.has_value(); });
    if (found != result.countryResults.end()) {
        result.app = found->app;
    } else if (extraLookup) {
        if (alive.expired()) {
            throw adapterClosed();
        }
        const CompetitorCountryResult identity = co_await fetchCountry(id, normalized.front());
        result.app = identity.app;
        // This report fills the "+1" in total, and it is made whether or not the lookup succeeded.
        reporter(false)(normalized.front());
    }
    // Checked before summarise and clock_ are used, since clock_ belongs to the adapter's caller
    // and may be gone with it.
    if (alive.expired()) {
        throw adapterClosed();
    }
    summarise(result);
    result.fetchedAt = clock_.now().toUtc();
    co_return std::move(result);
}

// Neither request touches the adapter after its first suspension, so neither needs a liveness
// check: the URL and the time-out are taken before the request goes out.
QCoro::Task<CompetitorCountryResult> AppleCompetitorStoreAdapter::fetchCountry(std::string appId, std::string market)
{
    // The try block also covers building the request, so a throw there ends as that market's
    // failed result rather than failing the run.
    try {
        HttpRequest request{.method = "GET",
                            .url = lookupUrl(lookupBaseUrl_, appId, market),
                            .headers = {},
                            .body = {},
                            .timeout = timeout_};
        // Send failures, time-outs included, are caught below and classified by failureOf.
        const HttpResponse response = co_await client_.send(std::move(request));
        co_return countryResultFrom(response, appId, market);
    } catch (...) {
        co_return failedCountry(market, failureOf(std::current_exception()));
    }
}

QCoro::Task<CompetitorIapCountryResult> AppleCompetitorStoreAdapter::fetchIapCountry(std::string appId,
                                                                                     std::string market)
{
    // pageUrl throws ArgumentError for a "." or ".." market. It is caught here and reported as
    // "request_failed" for that market.
    try {
        HttpRequest request{.method = "GET",
                            .url = pageUrl(webBaseUrl_, appId, market),
                            .headers = {},
                            .body = {},
                            .timeout = timeout_};
        const HttpResponse response = co_await client_.send(std::move(request));
        co_return iapCountryResultFrom(response, market);
    } catch (...) {
        co_return failedIapCountry(market, failureOf(std::current_exception()));
    }
}

}  // namespace ferrolin
