/*
 * Tests that PppComputeService loads the Apple territory ladders and the index a strategy names
 * from fixture assets, fetches base-currency exchange rates through the HTTP client, and passes
 * all three to PppComputer. The fixture wires a fake HTTP client into ExchangeRateRepository and a
 * directory bundle into LocalAssetRepository, and both into the service. Each test that reaches
 * the rate lookup must enqueue its response first. The tests pin four things: which URL is
 * requested, that rates are fetched once per service, how unusable rates surface in a row, and
 * which failures happen before any request.
 */
#include "services/pricing/ppp_compute_service.h"

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/fake_http_client.h"
#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// Rates body for a USD base; GBP 0.8 is the rate behind the GBR row checked below.
const std::string kUsdRates = R"({"result":"success","rates":{"CAD":1.35,"EUR":0.9,"GBP":0.8,"JPY":150,"TWD":32}})";

class PppComputeServiceTest : public testing::Test {
protected:
    // Runs the computation to completion and returns the text of the exception it throws, as
    // reported by test::thrownText.
    std::string failureOf(const std::string& strategy, const PricingEntity& entity, const PricingOptions& options)
    {
        return test::thrownText([&] { (void)waitFor(service_.compute(strategy, entity, options)); });
    }

    FakeHttpClient http_;
    DirectoryAssetBundle bundle_{FERROLIN_FIXTURES_DIR "/pricing"};
    LocalAssetRepository assets_{bundle_};
    ExchangeRateRepository rates_{http_, "https://rates.test"};
    // Members are initialized in declaration order, so bundle_, http_, assets_ and rates_ must
    // stay declared above service_, which holds on to them.
    PppComputeService service_{assets_, rates_, PppComputer()};
};

TEST_F(PppComputeServiceTest, ComputesWithTheBaseCurrencyRates)
{
    http_.enqueue({.status = 200, .headers = {}, .body = kUsdRates});
    const PricingEntity entity{.id = "a|b|c", .name = "Pro", .type = EntityType::inAppPurchase};
    const PricingComputation first = waitFor(service_.compute("bigmac", entity, PricingOptions{}));
    // The bigmac fixtures yield 11 territory rows for an in-app purchase.
    ASSERT_EQ(first.rows.size(), 11u);
    ASSERT_EQ(http_.requests().size(), 1u);
    // The default options price from USD, so the lookup asks for the USD table.
    EXPECT_EQ(http_.requests()[0].url, "https://rates.test/v6/latest/USD");
    for (const TerritoryPricing& row : first.rows) {
        if (row.iso3Code == "GBR") {
            EXPECT_EQ(row.pppFactor, 0.5);
            EXPECT_EQ(row.newPricePoint, (ApplePricePoint{"gbr-0_79", 0.79}));
        }
    }
    // Territories that the bigmac index has no entry for, listed in sorted order.
    EXPECT_EQ(first.missingIsoMappings,
              (std::vector<std::string>{"CAN", "CHE", "DEU", "ECU", "FRA", "JPN", "SLV", "TWN", "ZZZ"}));

    // A second strategy on the same service loads another index but reuses the fetched rates: the
    // request count stays at one, and the ppp index lacks only TWN and ZZZ.
    const PricingComputation again = waitFor(service_.compute("ppp", entity, PricingOptions{}));
    EXPECT_EQ(again.missingIsoMappings, (std::vector<std::string>{"TWN", "ZZZ"}));
    EXPECT_EQ(http_.requests().size(), 1u);
}

// A rate of 0, below 0 or beyond reason would price the territory at the cheapest point.
TEST(PppComputeServiceRates, UnusableRateGivesTheMissingRateRow)
{
    // Builds a fresh service per call, so every rate body is fetched anew; it returns a default
    // row if GBR is absent.
    const auto gbrRow = [](const std::string& gbpRate) {
        FakeHttpClient http;
        http.enqueue(
            {.status = 200, .headers = {}, .body = R"({"result":"success","rates":{"EUR":0.9)" + gbpRate + "}}"});
        DirectoryAssetBundle bundle(FERROLIN_FIXTURES_DIR "/pricing");
        LocalAssetRepository assets(bundle);
        ExchangeRateRepository rates(http, "https://rates.test");
        PppComputeService service(assets, rates, PppComputer());
        const PricingEntity entity{.id = "a|b|c", .name = "Pro", .type = EntityType::inAppPurchase};
        for (const TerritoryPricing& row : waitFor(service.compute("bigmac", entity, PricingOptions{})).rows) {
            if (row.iso3Code == "GBR") {
                return row;
            }
        }
        return TerritoryPricing{};
    };
    // The row for a missing GBP rate is the reference: error status and no price point.
    const TerritoryPricing missing = gbrRow("");
    EXPECT_EQ(missing.status, PricingStatus::error);
    EXPECT_EQ(missing.newPricePoint, std::nullopt);
    // Zero, negative, absurdly large and string-typed rates must each give exactly the
    // missing-rate row.
    for (const std::string rate : {R"(,"GBP":0)", R"(,"GBP":-0.8)", R"(,"GBP":1e300)", R"(,"GBP":"0.8")"}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(gbrRow(rate), missing);
    }
}

TEST_F(PppComputeServiceTest, NonRenewingSubscriptionsUseTheirOwnLadders)
{
    http_.enqueue({.status = 200, .headers = {}, .body = kUsdRates});
    const PricingEntity entity{.id = "a|b|c", .name = "Pass", .type = EntityType::nonRenewingSubscription};
    const PricingComputation computation = waitFor(service_.compute("ppp", entity, PricingOptions{}));
    // The non-renewing fixture ladder holds only the USA row.
    ASSERT_EQ(computation.rows.size(), 1u);
    EXPECT_EQ(computation.rows[0].newPricePoint, (ApplePricePoint{"nr-usa-9_99", 9.99}));
}

// The service keeps one prepared run per ladders, index and rates; whichever run a computation
// meets, its rows are those of a computation of its own.
TEST(PppComputeServiceRuns, EveryComputationMatchesOneOfItsOwn)
{
    // A fixed clock makes timestamps from the service and from the direct PppComputer call
    // identical.
    const DateTime now = DateTime::utc(2025, 3, 4, 5, 6, 7);
    const PppComputer computer([now] { return now; });
    FakeHttpClient http;
    http.enqueue({.status = 200, .headers = {}, .body = kUsdRates});
    DirectoryAssetBundle bundle(FERROLIN_FIXTURES_DIR "/pricing");
    LocalAssetRepository assets(bundle);
    // A second repository over the same bundle, so the direct computation loads its own copies
    // rather than the service's.
    LocalAssetRepository ownAssets(bundle);
    ExchangeRateRepository rates(http, "https://rates.test");
    PppComputeService service(assets, rates, computer);
    // Same values as kUsdRates, so both paths compute with equal rates.
    const ExchangeRates usd{{"CAD", 1.35}, {"EUR", 0.9}, {"GBP", 0.8}, {"JPY", 150}, {"TWD", 32}};
    const PppComputeExtras custom{.basePriceOverride = std::nullopt,
                                  .custom = CustomStrategy{.id = "s1",
                                                           .name = "Custom",
                                                           .factors = {{"GBR", 0.7}, {"FRA", 0.8}},
                                                           .createdAt = now,
                                                           .updatedAt = now},
                                  .useExactTargetPrices = false};
    const PppComputeExtras overridden{.basePriceOverride = 3.0, .custom = std::nullopt, .useExactTargetPrices = false};
    const PppComputeExtras exact{
        .basePriceOverride = std::nullopt, .custom = std::nullopt, .useExactTargetPrices = true};
    struct Case {
        std::string strategy;
        EntityType type;
        std::optional<double> usPrice;
        PppComputeExtras extras;
    };
    // Strategies and entity types repeat across cases, so later cases meet runs the service
    // already prepared. Each case still compares against a fresh direct computation.
    const std::vector<Case> cases{
        {"ppp", EntityType::inAppPurchase, std::nullopt, {}},
        {"bigmac", EntityType::inAppPurchase, 0.99, {}},
        {"ppp", EntityType::subscription, 4.99, {}},
        {"netflix", EntityType::nonRenewingSubscription, 9.99, {}},
        {"custom:s1", EntityType::inAppPurchase, 0.99, custom},
        {"bigmac", EntityType::inAppPurchase, std::nullopt, overridden},
        {"ppp", EntityType::inAppPurchase, 1.99, exact},
        {"ppp", EntityType::inAppPurchase, 0.99, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // A distinct id per case keeps the entities apart.
        PricingEntity entity{.id = "a|b|" + std::to_string(i), .name = "Pro", .type = c.type};
        if (c.usPrice) {
            entity.historicalPrices = std::map<std::string, double>{{"USA", *c.usPrice}, {"GBR", 0.79}};
        }
        const PricingOptions options{.smoothingExponent = 0.8, .preferredEnding = 0.99};
        const PricingComputation viaService = waitFor(service.compute(c.strategy, entity, options, c.extras));
        const PricingComputation own
            = computer.compute(entity, options, ownAssets.loadAppleTerritoriesFor(c.type),
                               ownAssets.loadIndex(PppComputer::indexForStrategy(c.strategy)), usd, c.extras);
        EXPECT_EQ(viaService, own);
    }
    // Eight computations, one rate request.
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(PppComputeServiceTest, UnknownBaseTerritoryFailsBeforeAnyRateRequest)
{
    // An unknown base code is rejected while ladders are checked, before the rate repository is
    // asked.
    EXPECT_EQ(failureOf("ppp", PricingEntity{}, PricingOptions{.baseCountryCode = "QQ"}),
              "Bad state: Base territory QQ not found in Apple ladders");
    EXPECT_TRUE(http_.requests().empty());
}

TEST_F(PppComputeServiceTest, RateFailureFailsTheComputation)
{
    http_.enqueue({.status = 500, .headers = {}, .body = ""});
    // A GB base leads to a GBP lookup, and the HTTP 500 status appears in the message.
    EXPECT_EQ(failureOf("ppp", PricingEntity{}, PricingOptions{.baseCountryCode = "GB"}),
              "Bad state: Exchange rate lookup failed for GBP (status 500).");
}

}  // namespace
}  // namespace ferrolin
