// Price computation speed: one product over every App Store territory, and 1,000 products in a
// row, with ladders, index and rates already loaded. The shipped ladder assets hold only the
// United States, so a complete synthetic ladder (tiers 10001–10900 in each territory's currency)
// is built from the shipped territory list; the real purchasing-power index is used.
//
// Prints "us_per_product": microseconds per product (targets, medians: one product under 10,
// a thousand in a row under 15 each).

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/local_assets/local_asset_repository.h"
#include "foundation/asset_bundle.h"
#include "foundation/base64.h"
#include "foundation/json.h"
#include "logic/ladder_set.h"
#include "logic/ppp_computer.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

constexpr int kFirstTier = 10001;
constexpr int kTierCount = 900;
constexpr int kProductsInARow = 1000;

// Units per US dollar, roughly as they stood recently.
const ExchangeRates kUsdRates{
    {"AED", 3.67},   {"AUD", 1.52},  {"BGN", 1.8},    {"BRL", 5.4},   {"CAD", 1.36},    {"CHF", 0.88},
    {"CLP", 940.0},  {"CNY", 7.2},   {"COP", 4000.0}, {"CZK", 23.0},  {"DKK", 6.9},     {"EGP", 48.0},
    {"EUR", 0.92},   {"GBP", 0.79},  {"HKD", 7.8},    {"HUF", 360.0}, {"IDR", 16000.0}, {"ILS", 3.7},
    {"INR", 83.0},   {"JPY", 150.0}, {"KRW", 1350.0}, {"KZT", 470.0}, {"MXN", 17.0},    {"MYR", 4.7},
    {"NGN", 1500.0}, {"NOK", 10.7},  {"NZD", 1.65},   {"PEN", 3.7},   {"PHP", 56.0},    {"PKR", 280.0},
    {"PLN", 4.0},    {"QAR", 3.64},  {"RON", 4.6},    {"RUB", 92.0},  {"SAR", 3.75},    {"SEK", 10.5},
    {"SGD", 1.35},   {"THB", 36.0},  {"TRY", 32.0},   {"TWD", 32.0},  {"TZS", 2600.0},  {"VND", 25000.0},
    {"ZAR", 18.5},
};

// The store's point id: base64 without padding of {"s":"0","t":"<territory>","p":"<tier>"}.
std::string pointId(const std::string& territory, int tier)
{
    return base64Encode(R"({"s":"0","t":")" + territory + R"(","p":")" + std::to_string(tier) + R"("})",
                        Base64Alphabet::standard, false);
}

double usdPrice(int tier)
{
    return 0.29 + 0.5 * tier;
}

// Small rates keep cents; large ones round to tens, as such storefronts do.
double localPrice(double usd, double rate)
{
    const double local = usd * rate;
    return rate >= 10 ? std::max(10.0, std::round(local / 10) * 10) : std::round(local * 100) / 100;
}

double rateOf(const std::string& currency)
{
    const auto found = kUsdRates.find(currency);
    return found != kUsdRates.end() ? found->second : 1.0;
}

// Every territory of the shipped list with a full ladder in its currency (Kosovo, listed
// without one, prices in euros).
std::vector<AppleTerritory> syntheticLadders(const AssetBundle& bundle)
{
    const Json list = parseJson(bundle.loadString("assets/data/apple_territories.json"));
    std::vector<AppleTerritory> territories;
    for (const Json& entry : list.at("territories")) {
        AppleTerritory territory{.countryCode = entry.at("code").get<std::string>(),
                                 .countryName = entry.at("name").get<std::string>(),
                                 .currencyCode = entry.value("currency", std::string("EUR")),
                                 .points = {}};
        const double rate = rateOf(territory.currencyCode);
        for (int tier = 0; tier < kTierCount; ++tier) {
            territory.points.push_back({.id = pointId(territory.countryCode, kFirstTier + tier),
                                        .customerPrice = localPrice(usdPrice(tier), rate)});
        }
        territories.push_back(std::move(territory));
    }
    return territories;
}

class Fixture {
public:
    static const Fixture& instance()
    {
        static const Fixture fixture;
        return fixture;
    }

    // Base point, ending and current prices differ from product to product.
    [[nodiscard]] PricingEntity product(int number) const
    {
        PricingEntity entity{.id = "app|" + std::to_string(number),
                             .name = "Product " + std::to_string(number),
                             .type = EntityType::subscription,
                             .platform = StorePlatform::apple,
                             .baseLadder = {},
                             .historicalPrices = std::map<std::string, double>{}};
        for (const AppleTerritory& territory : territories_) {
            (*entity.historicalPrices)[territory.countryCode]
                = territory.points[static_cast<std::size_t>((number * 7) % kTierCount)].customerPrice;
        }
        return entity;
    }

    [[nodiscard]] static PricingOptions options(int number)
    {
        return PricingOptions{.baseCountryCode = "US",
                              .basePricePointId = pointId("USA", kFirstTier + 20 + (number * 13) % 200),
                              .minBasePrice = 0.99,
                              .smoothingExponent = 0.8,
                              .useNearestRank = false,
                              .preferredEnding = number % 2 == 0 ? std::optional<double>(0.99) : std::nullopt};
    }

    [[nodiscard]] PricingComputation compute(const PricingEntity& entity, const PricingOptions& options) const
    {
        return computer_.compute(entity, options, ladders_, *index_, kUsdRates);
    }

    // A run over the fixture's ladders, index and rates, as bulk pricing prepares one.
    [[nodiscard]] PppRun prepare() const { return computer_.prepare(ladders_, *index_, kUsdRates); }

    [[nodiscard]] const std::vector<AppleTerritory>& territories() const { return territories_; }

private:
    Fixture()
        : territories_(syntheticLadders(bundle_))
        , ladders_(territories_)
        , index_(&assets_.loadPppIndex())
    { }

    DirectoryAssetBundle bundle_{FERROLIN_ASSETS_DIR "/.."};
    LocalAssetRepository assets_{bundle_};
    std::vector<AppleTerritory> territories_;
    LadderSet ladders_;
    const PppIndex* index_;
    PppComputer computer_;
};

// Microseconds per product over the whole run.
benchmark::Counter microsecondsPerProduct(benchmark::State& state, int productsPerIteration)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) * productsPerIteration * 1e-6,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ComputeOneProduct(benchmark::State& state)
{
    const Fixture& fixture = Fixture::instance();
    const PricingEntity entity = fixture.product(1);
    const PricingOptions options = Fixture::options(1);
    std::size_t rows = 0;
    for (auto _ : state) {
        PricingComputation computation = fixture.compute(entity, options);
        rows = computation.rows.size();
        benchmark::DoNotOptimize(computation);
    }
    state.counters["territories"] = static_cast<double>(rows);
    state.counters["us_per_product"] = microsecondsPerProduct(state, 1);
}
BENCHMARK(BM_ComputeOneProduct)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A thousand different products per iteration, each through `compute`.
template <typename Compute>
void computeThousandProducts(benchmark::State& state, Compute compute)
{
    const Fixture& fixture = Fixture::instance();
    std::vector<PricingEntity> entities;
    std::vector<PricingOptions> options;
    for (int number = 0; number < kProductsInARow; ++number) {
        entities.push_back(fixture.product(number));
        options.push_back(Fixture::options(number));
    }
    for (auto _ : state) {
        for (std::size_t number = 0; number < entities.size(); ++number) {
            PricingComputation computation = compute(entities[number], options[number]);
            benchmark::DoNotOptimize(computation);
        }
    }
    state.counters["us_per_product"] = microsecondsPerProduct(state, kProductsInARow);
}

void BM_ComputeThousandProducts(benchmark::State& state)
{
    const Fixture& fixture = Fixture::instance();
    computeThousandProducts(state, [&fixture](const PricingEntity& entity, const PricingOptions& options) {
        return fixture.compute(entity, options);
    });
}
BENCHMARK(BM_ComputeThousandProducts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same products against one prepared run, as bulk pricing meets them.
void BM_ComputeThousandProductsPreparedRun(benchmark::State& state)
{
    const PppRun run = Fixture::instance().prepare();
    computeThousandProducts(state, [&run](const PricingEntity& entity, const PricingOptions& options) {
        return run.compute(entity, options);
    });
}
BENCHMARK(BM_ComputeThousandProductsPreparedRun)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The one-time cost of preparing loaded ladders for computations.
void BM_PrepareLadders(benchmark::State& state)
{
    const Fixture& fixture = Fixture::instance();
    for (auto _ : state) {
        LadderSet ladders(fixture.territories());
        benchmark::DoNotOptimize(ladders);
    }
}
BENCHMARK(BM_PrepareLadders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ferrolin

BENCHMARK_MAIN();
