/*
 * Turns the shared competitor lookup into what the analysis page shows and acts on. A fetch passes
 * the page's own checks first and then runs in the process-wide fetch controller; every change
 * there is passed on as this controller's changed(). An app id the page refuses is remembered here
 * and laid over the fetch state as "app not found" while no lookup is loading. The strategy
 * actions read the shown result, turn its prices into factors against a base market using rates
 * loaded for USD, store a custom strategy and report the outcome as a toast message.
 */
#include "state/competitor/competitor_analysis_controller.h"

#include "foundation/clock.h"
#include "foundation/crypto.h"
#include "foundation/text.h"
#include "services/pricing/exchange_rate_repository.h"
#include "state/app_scope.h"
#include "state/competitor_watch_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

// The currency the exchange rates are loaded against before the factor table is built.
constexpr std::string_view kRatesBase = "USD";

// An outcome that stored nothing and whose message key takes no arguments.
CompetitorActionOutcome refusal(CompetitorActionOutcome::Tone tone, std::string key)
{
    return {.tone = tone, .message = {.key = std::move(key), .args = {}}, .created = false};
}

}  // namespace

std::string competitorStatusMessageKey(std::optional<CompetitorProgressCode> code)
{
    // A missing code reads as starting; the return after the switch covers a value outside the
    // listed enumerators.
    switch (code.value_or(CompetitorProgressCode::starting)) {
    case CompetitorProgressCode::starting:
        return "feature_ux.competitor.starting";
    case CompetitorProgressCode::fetchingPrices:
        return "feature_ux.competitor.fetching_prices";
    case CompetitorProgressCode::fetchingIaps:
        return "feature_ux.competitor.fetching_iaps";
    case CompetitorProgressCode::fetchingIapMarkets:
        return "feature_ux.competitor.fetching_iap_markets";
    case CompetitorProgressCode::completed:
        return "feature_ux.competitor.completed";
    case CompetitorProgressCode::failed:
        return "feature_ux.competitor.failed";
    }
    return "feature_ux.competitor.starting";
}

std::string competitorErrorMessageKey(CompetitorErrorCode code)
{
    switch (code) {
    case CompetitorErrorCode::appNotFound:
        return "feature_ux.competitor.app_not_found";
    case CompetitorErrorCode::googleUnavailable:
        return "feature_ux.competitor.google_unavailable";
    case CompetitorErrorCode::noDataTypes:
        return "feature_ux.competitor.no_data_types";
    // An unexpected failure falls through to the generic failed key.
    case CompetitorErrorCode::unexpected:
        break;
    }
    return "feature_ux.competitor.failed";
}

CompetitorAnalysisController::CompetitorAnalysisController(AppScope& scope, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , fetch_(scope.competitorPriceFetchProvider())
{
    // Every change of the shared fetch state is passed on, so the page reads state() again.
    watch(fetch_, this, [this] { emit changed(); });
}

CompetitorFetchState CompetitorAnalysisController::state() const
{
    // A copy: the refusal replaces only the error and status fields, and progress and result stay
    // as the fetch controller holds them.
    CompetitorFetchState shown = fetch_.state();
    if (refused_ && !shown.isLoading) {
        shown.errorCode = CompetitorErrorCode::appNotFound;
        shown.errorArgs = {};
        shown.statusCode = CompetitorProgressCode::failed;
        shown.statusArgs = {};
    }
    return shown;
}

CompetitorAnalysisController::FetchStart
CompetitorAnalysisController::fetch(const std::string& appId, bool includeAppPrices, bool includeIapPrices)
{
    const std::string id = trim(appId);
    // An ignored call returns before refused_ is touched, so an earlier refusal stays shown.
    if (id.empty() || fetch_.state().isLoading) {
        return FetchStart::ignored;
    }
    // Returns before refused_ changes, so no request is made and the overlay stays as it was.
    if (!includeAppPrices && !includeIapPrices) {
        return FetchStart::noDataTypes;
    }
    // The store would refuse it too, which the lookup reports as an unexpected failure.
    refused_ = !isCompetitorAppId(id);
    if (refused_) {
        // state() now differs although the fetch controller did not change, so the page must be
        // told here.
        emit changed();
        return FetchStart::refused;
    }
    // The lookup runs detached and reports through the watch above; changed() follows because
    // refused_ may just have been cleared.
    spawn(this, fetch_.fetchPrices(id, includeAppPrices, includeIapPrices), "CompetitorAnalysis.fetch");
    emit changed();
    return FetchStart::started;
}

QCoro::Task<> CompetitorAnalysisController::addToWatchlist()
{
    // Read through state(), so a result kept under a refusal can still be watched; with none,
    // nothing is written.
    const std::optional<CompetitorPriceResult> result = state().result;
    if (!result) {
        co_return;
    }
    co_await scope_.competitorWatchItemsProvider().addFromResult(*result);
}

QCoro::Task<CompetitorActionOutcome> CompetitorAnalysisController::createStrategyFromPrices()
{
    const std::optional<CompetitorPriceResult> result = state().result;
    const std::optional<CountryPrice> base = result ? competitorBasePrice(result->prices) : std::nullopt;
    // No base price, or one of exactly 0.0, counts as a free app: nothing is stored.
    if (!base || base->price == 0.0) {
        co_return refusal(CompetitorActionOutcome::Tone::error, "strategies.cannot_create_strategy_free_app");
    }
    std::vector<CompetitorMarketPrice> prices = competitorMarketPrices(result->prices);
    // The base goes through the same conversion as the other prices by passing it alone and taking
    // the first entry.
    CompetitorMarketPrice baseMarket = competitorMarketPrices({*base}).front();
    co_return co_await storeStrategy(competitorStrategyName(result->app), std::move(prices), std::move(baseMarket));
}

QCoro::Task<CompetitorActionOutcome> CompetitorAnalysisController::createIapStrategy(std::string itemName)
{
    const std::optional<CompetitorPriceResult> result = state().result;
    std::optional<CompetitorMarketPrice> base = result ? findBaseIapPrice(*result, itemName) : std::nullopt;
    // No base price for that purchase is only a warning.
    if (!base) {
        co_return refusal(CompetitorActionOutcome::Tone::warning, "no_iap_price_for_base");
    }
    std::vector<CompetitorMarketPrice> prices = competitorIapMarketPrices(*result, itemName);
    co_return co_await storeStrategy(competitorIapStrategyName(result->app, itemName), std::move(prices),
                                     std::move(*base));
}

QCoro::Task<CompetitorActionOutcome>
CompetitorAnalysisController::storeStrategy(std::string name, std::vector<CompetitorMarketPrice> prices,
                                            CompetitorMarketPrice base)
{
    const Liveness::Token alive = liveness_.token();
    const ExchangeRates rates = co_await scope_.exchangeRateRepositoryProvider().loadRates(std::string(kRatesBase));
    // The rate load is awaited first, so the token checks that the controller still lives before
    // the table is built and the strategy stored.
    alive.check();
    const CompetitorFactorTable table = competitorFactorTable(prices, base, rates);
    CustomStrategy strategy
        = CustomStrategy::create(std::move(name), table.factors, scope_.clock(), [] { return uuidV4(); });
    // The write is awaited; a failure reaches the caller before any outcome is returned.
    co_await scope_.customStrategiesProvider().upsert(std::move(strategy));
    // With skipped markets the message carries their count, e.g. 3 skipped gives the argument
    // count = "3".
    if (table.skipped == 0) {
        co_return CompetitorActionOutcome{.tone = CompetitorActionOutcome::Tone::success,
                                          .message = {.key = "strategy_created", .args = {}},
                                          .created = true};
    }
    co_return CompetitorActionOutcome{.tone = CompetitorActionOutcome::Tone::success,
                                      .message = {.key = "feature_ux.competitor.strategy_created_skipped",
                                                  .args = {{"count", std::to_string(table.skipped)}}},
                                      .created = true};
}

}  // namespace ferrolin
