/*
 * Builds the preview family: each request gets an async Computed that depends on the custom
 * strategies and the ladder revision and runs computePreview. That computation checks the request,
 * reads the subscription ladders and the territory names, plans the preview, loads USD rates, runs
 * the pricing engine and shapes the result with the names. Each stage's failure becomes a
 * PricePreviewError of its own kind, so the page can tell a bad request from a missing asset or
 * unavailable rates.
 */
#include "state/price_preview_provider.h"

#include <exception>
#include <string>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/asset_bundle.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/pricing/ppp_compute_service.h"
#include "state/pricing_providers.h"
#include "state/state_cell.h"

namespace ferrolin {

namespace {

constexpr const char* kTerritoryNamesAsset = "assets/data/apple_territories.json";

// Runs `read`, turning any failure into a PricePreviewError of `kind` that keeps the message.
template <typename Read>
auto failingAs(std::string_view kind, Read&& read) -> decltype(read())
{
    // A PricePreviewError already has its kind and passes through unchanged; any other
    // std::exception takes `kind` and keeps its message.
    try {
        return read();
    } catch (const PricePreviewError&) {
        throw;
    } catch (const std::exception& error) {
        throw PricePreviewError(std::string(kind), error.what());
    }
}

QCoro::Task<> loadUsdRates(ExchangeRateRepository* rates)
{
    // The rate load's result is discarded; only its failure matters here, and that becomes the
    // rates-unavailable kind.
    try {
        (void)co_await rates->loadRates("USD");
    } catch (const std::exception& error) {
        throw PricePreviewError(std::string(kPreviewRatesUnavailable), error.what());
    }
}

// The names asset is decoded anew for every computation: only the ladders are worth keeping.
QCoro::Task<PricePreviewData> computePreview(PricePreviewSources sources, PricePreviewRequest request)
{
    // Checked first, so no asset is read for a request that cannot be computed.
    if (!isValidPricePreviewRequest(request)) {
        throw PricePreviewError(std::string(kPreviewComputationFailed), "The base price is not a finite number.");
    }
    // The lambda returns a reference, so the ladders are bound in place rather than copied.
    const std::vector<AppleTerritory>& ladders = failingAs(
        kPreviewAssetUnavailable, [&sources]() -> const auto& {
            return sources.assets.loadAppleTerritoriesFor(EntityType::subscription);
        });
    const std::map<std::string, std::string> names = failingAs(kPreviewAssetUnavailable, [&sources] {
        return territoryNames(appStoreTerritoriesFromAssetText(sources.bundle.loadString(kTerritoryNamesAsset)));
    });
    // The custom strategy is picked by the request's strategy key from the loaded strategies.
    const PricePreviewPlan plan = planPricePreview(
        ladders, request, selectedCustomStrategy(request.strategyKey, sources.customStrategies.value()));
    // Loaded first so that a rate failure has its own kind; the computation then reads the kept rates.
    co_await loadUsdRates(&sources.rates);
    PppComputeExtras extras;
    extras.custom = plan.custom;
    const PricingComputation computation
        = co_await sources.engine.compute(plan.computeKey, plan.entity, plan.options, std::move(extras));
    // Plan, computation and names are combined into the page's data.
    co_return pricePreviewData(plan, computation, names);
}

}  // namespace

std::unique_ptr<PricePreviewFamily> makePricePreviewFamily(PricePreviewSources sources)
{
    // Each entry's lambda captures the sources and its own request; the dependency list recomputes
    // every kept entry when the strategies or the ladder revision change, and keepAlive keeps
    // entries for the family's life.
    return std::make_unique<PricePreviewFamily>(
        [sources](const PricePreviewRequest& request) {
            return Computed<PricePreviewData>::makeAsync(
                {&sources.customStrategies, &sources.ladders},
                [sources, request] { return computePreview(sources, request); });
        },
        FamilyDisposal::keepAlive);
}

}  // namespace ferrolin
