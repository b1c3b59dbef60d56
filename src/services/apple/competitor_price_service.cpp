/*
 * Runs one competitor price lookup for the analysis screen. It checks the app id and markets, then
 * asks the store adapter for one run. While that run is awaited, it translates the adapter's
 * per-market steps into screen progress codes. It then turns the raw run into a
 * CompetitorPriceResult. A run that found the app in no market throws appNotFound instead.
 */
#include "services/apple/competitor_price_service.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "services/apple/competitor_lookup_input.h"
#include "services/apple/competitor_price_exception.h"
#include "services/apple/competitor_store_adapter.h"

namespace ferrolin {

namespace {

// An empty callback turns every progress report into a no-op.
void report(const CompetitorProgressCallback& onProgress, int completed, int total, CompetitorProgressStatus status)
{
    if (onProgress) {
        onProgress(completed, total, status);
    }
}

InsertionOrderedMap<std::string, std::string> statusCodesOf(const CompetitorFetchResult& run)
{
    InsertionOrderedMap<std::string, std::string> codes;
    for (const CompetitorCountryResult& country : run.countryResults) {
        // The "app:" and "iap:" prefixes keep both request kinds of one market apart in one map; a
        // repeated market keeps its later status.
        codes.insertOrAssign("app:" + country.countryCode, std::string(name(country.status)));
    }
    for (const CompetitorIapCountryResult& country : run.iapCountryResults) {
        codes.insertOrAssign("iap:" + country.countryCode, std::string(name(country.status)));
    }
    return codes;
}

// Prices are compared against the US price when the US is asked for, else against the first
// market's.
std::optional<std::string> baseCurrencyOf(const std::vector<CountryPrice>& prices,
                                          const std::vector<std::string>& markets)
{
    // markets.front() needs a non-empty list, which fetchAppStorePrices ensures by throwing before
    // any run.
    const bool hasUs = std::find(markets.begin(), markets.end(), "US") != markets.end();
    const std::string baseMarket = hasUs ? std::string("US") : markets.front();
    for (const CountryPrice& price : prices) {
        // Markets are upper-cased already, so only the price's code needs upper-casing; when no
        // price belongs to the base market, the base currency stays absent.
        if (toUpperAscii(price.countryCode) == baseMarket) {
            return price.currency;
        }
    }
    return std::nullopt;
}

CompetitorPriceResult priceResultOf(CompetitorFetchResult run, const std::vector<std::string>& markets,
                                    bool includeIapPrices)
{
    std::vector<CountryPrice> prices;
    for (const CompetitorCountryResult& country : run.countryResults) {
        // Only successful markets carry a price, so failed markets drop out of the price list.
        if (country.price) {
            prices.push_back(*country.price);
        }
    }
    std::optional<std::vector<IapCountryPrices>> iapPrices;
    // Not asking gives an absent list, while asking with nothing returned gives an empty one, so
    // readers can tell the two apart.
    if (includeIapPrices) {
        iapPrices.emplace();
        for (CompetitorIapCountryResult& country : run.iapCountryResults) {
            iapPrices->push_back({.countryCode = country.countryCode, .items = std::move(country.items)});
        }
    }
    std::optional<std::string> baseCurrency = baseCurrencyOf(prices, markets);
    InsertionOrderedMap<std::string, std::string> statusCodes = statusCodesOf(run);
    // Dereferencing run.app relies on the caller throwing appNotFound first when it is absent;
    // basePrice is never filled here.
    return {.app = std::move(*run.app),
            .prices = std::move(prices),
            .fetchedAt = run.fetchedAt,
            .baseCurrency = std::move(baseCurrency),
            .basePrice = std::nullopt,
            .iapPrices = std::move(iapPrices),
            .overallStatus = std::string(name(run.overallStatus)),
            .countryStatusCodes = std::move(statusCodes),
            .warnings = std::move(run.failures)};
}

}  // namespace

CompetitorPriceService::CompetitorPriceService(CompetitorStoreAdapter& adapter)
    : adapter_(adapter)
{ }

// Nothing of the service is touched after the run is awaited, so a service destroyed meanwhile
// needs no check here; the adapter guards its own run.
QCoro::Task<CompetitorPriceResult>
CompetitorPriceService::fetchAppStorePrices(std::string appId, std::vector<std::string> markets, bool includeAppPrices,
                                            bool includeIapPrices, CompetitorProgressCallback onProgress)
{
    // The id is checked first, so a bad id throws ArgumentError before the markets are read or any
    // progress is reported.
    const std::string id = checkedCompetitorAppId(appId);
    const std::vector<std::string> normalized = normalizeCompetitorMarkets(markets);
    if (normalized.empty()) {
        throw Exception("No market to look competitor prices up in");
    }
    const int count = static_cast<int>(normalized.size());
    const bool onlyIapPrices = includeIapPrices && !includeAppPrices;
    // Worked example with three markets: app and IAP prices give 6 steps, app only 3, IAP only 3 +
    // 1 = 4, and neither 0.
    const int total = (includeIapPrices ? count : 0) + (includeAppPrices ? count : 0) + (onlyIapPrices ? 1 : 0);
    report(onProgress, 0, total,
           {onlyIapPrices ? CompetitorProgressCode::fetchingIaps : CompetitorProgressCode::fetchingPrices, {}});

    // The lambda copies onProgress, so the callback stays valid across the await; each adapter
    // step reports its own counts and market.
    const CompetitorFetchProgressCallback translate = [onProgress](const CompetitorFetchProgress& step) {
        report(onProgress, step.completed, step.total,
               {step.isIapPrice ? CompetitorProgressCode::fetchingIapMarkets : CompetitorProgressCode::fetchingPrices,
                {{"markets", step.countryCode}}});
    };
    CompetitorFetchResult run = co_await adapter_.fetch(id, normalized, includeAppPrices, includeIapPrices, translate);
    // No completed report is sent in this case, so progress stops short of total.
    if (!run.app) {
        throw CompetitorPriceException(CompetitorErrorCode::appNotFound, {{"market", normalized.front()}});
    }
    // The final report names every market, for example "US, GB".
    report(onProgress, total, total, {CompetitorProgressCode::completed, {{"markets", join(normalized, ", ")}}});
    co_return priceResultOf(std::move(run), normalized, includeIapPrices);
}

}  // namespace ferrolin
