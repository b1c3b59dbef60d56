/*
 * Checks the PPP price computer, which turns a base price and a price index into one priced row
 * per App Store territory. Each target is the base price times the territory's factor times its
 * exchange rate, snapped to a point on that territory's ladder. The fixture supplies ladders and
 * indexes loaded from asset files, fixed rates, a clock pinned to kNow, and a translator that
 * renders each message key with its arguments, so row messages compare as plain text. The first
 * group pins row content, base price choice, smoothing, minimums, endings, current prices and
 * strategy keys. The second group proves that a prepared run and the LadderSet overload give
 * results bit-identical to the plain path, and the last test prices Google Play regions.
 */
#include "logic/ppp_computer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/asset_bundle.h"
#include "logic/google_play_pricing.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// Shows the key and its arguments, so rows prove which message and arguments they asked for.
std::string bracketed(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = key + "(";
    // Arguments are appended in the map's key order with no separator between them, so one
    // argument reads exchange_rate_missing(targetCurrency=CHF) and no arguments read
    // official_ladder_missing().
    for (const auto& [name, value] : args) {
        text += name + "=" + value;
    }
    return text + ")";
}

// The clock hands the computer the local form of this instant, yet
// RowsPerTerritorySortedByCountryCode expects computedAt to equal it and to be UTC.
const DateTime kNow = DateTime::utc(2025, 3, 4, 5, 6, 7);

// The id s1 matches the strategy key custom:s1. The factors are keyed by alpha-3 code and, passed
// through extras.custom, decide the factor for the territories they name.
CustomStrategy customOf(std::map<std::string, double> factors)
{
    return CustomStrategy{
        .id = "s1", .name = "Custom", .factors = std::move(factors), .createdAt = kNow, .updatedAt = kNow};
}

// The fixture ladders: USA and the USD territories ECU and SLV, CAN, FRA, GBR, JPN (index keyed
// by alpha-3), DEU without points, CHE without a rate, TWN without an index value and ZZZ
// without an alpha-2 code.
class PppComputerTest : public testing::Test {
protected:
    // The strategy key only picks which index is loaded; the computer is never given it, so custom
    // factors reach it through extras.custom whatever the key. The defaults give an entity without
    // current prices and the ppp index.
    PricingComputation compute(const PricingOptions& options, const PppComputeExtras& extras = {},
                               const PricingEntity& entity = {}, const std::string& strategy = "ppp")
    {
        return computer_.compute(entity, options, ladders_, assets_.loadIndex(PppComputer::indexForStrategy(strategy)),
                                 rates_, extras);
    }

    // Finds a row by alpha-3 code and throws when there is none, so a missing territory fails the
    // test loudly. The reference points into computation, so callers passing a temporary copy the
    // row in the same statement.
    static const TerritoryPricing& row(const PricingComputation& computation, const std::string& iso3)
    {
        for (const TerritoryPricing& row : computation.rows) {
            if (row.iso3Code == iso3) {
                return row;
            }
        }
        throw std::out_of_range("no row " + iso3);
    }

    // Error and needsMapping rows carry no new point, which reads as nullopt here.
    static std::optional<double> newPrice(const TerritoryPricing& row)
    {
        return row.newPricePoint ? std::optional<double>(row.newPricePoint->customerPrice) : std::nullopt;
    }

    DirectoryAssetBundle bundle_{FERROLIN_FIXTURES_DIR "/pricing"};
    LocalAssetRepository assets_{bundle_};
    LadderSet ladders_{assets_.loadAppleTerritories()};
    // Rates are units of territory currency per unit of base currency: Canada's target is 1.49 ×
    // 0.9 × 1.35 = 1.81035 CAD. There is no USD entry, yet USD territories are priced because the
    // base currency converts at 1; the missing CHF entry gives Switzerland its error.
    ExchangeRates rates_{{"CAD", 1.35}, {"EUR", 0.9}, {"GBP", 0.8}, {"JPY", 150.0}, {"TWD", 32.0}};
    // The translator is optional: WithoutATranslatorRowMessagesAreTheKeys builds a computer with
    // only the clock.
    PppComputer computer_{[] { return kNow.toLocal(); }, &bracketed};
};

TEST_F(PppComputerTest, RowsPerTerritorySortedByCountryCode)
{
    struct Expected {
        std::string countryCode;
        PricingStatus status;
        double factor;
        std::optional<double> price;
        std::optional<int> targetIndex;
        std::optional<std::string> message;
    };
    // Worked targets with the US middle point 1.49 as base. Canada: 1.81 snaps to 1.99 at index 2.
    // Britain: 1.49 × 0.64 × 0.8 = 0.763 snaps to 0.79. France: 1.49 × 0.8 × 0.9 = 1.073 lies
    // nearer 0.99 than 1.19. Ecuador and El Salvador aim at 0.745 and take their lowest points,
    // 0.99 and 1.29. Taiwan keeps factor 1.0 but is an error row. ZZZ has no alpha-2 code, so it
    // shows its alpha-3 code and sorts last.
    const std::vector<Expected> expected{
        {"CA", PricingStatus::pending, 0.9, 1.99, 2, std::nullopt},
        {"CH", PricingStatus::error, 1.2, std::nullopt, std::nullopt, "exchange_rate_missing(targetCurrency=CHF)"},
        {"DE", PricingStatus::error, 0.85, std::nullopt, std::nullopt, "official_ladder_missing()"},
        {"EC", PricingStatus::pending, 0.5, 0.99, 0, std::nullopt},
        {"FR", PricingStatus::pending, 0.8, 0.99, 0, std::nullopt},
        {"GB", PricingStatus::pending, 0.64, 0.79, 0, std::nullopt},
        {"JP", PricingStatus::pending, 0.6, 120.0, 0, std::nullopt},
        {"SV", PricingStatus::pending, 0.5, 1.29, 0, std::nullopt},
        {"TW", PricingStatus::error, 1.0, std::nullopt, std::nullopt, "ppp_index_missing()"},
        {"US", PricingStatus::pending, 1.0, 1.49, 2, std::nullopt},
        {"ZZZ", PricingStatus::needsMapping, 1.0, std::nullopt, std::nullopt, "missing_iso_mapping()"},
    };
    const PricingComputation computation = compute(PricingOptions{});
    // The ASSERT comes first so the indexed loop never reads past a shorter row list.
    ASSERT_EQ(computation.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const TerritoryPricing& r = computation.rows[i];
        SCOPED_TRACE(e.countryCode);
        EXPECT_EQ(r.countryCode, e.countryCode);
        EXPECT_EQ(r.status, e.status);
        EXPECT_DOUBLE_EQ(r.pppFactor, e.factor);
        EXPECT_EQ(newPrice(r), e.price);
        EXPECT_EQ(r.targetIndex, e.targetIndex);
        EXPECT_EQ(r.message, e.message);
    }
    // With an index, the list names territories lacking an index value as well as the one lacking
    // an alpha-2 code. Compare CustomStrategyWithoutAFactorNeedsMapping, where only ZZZ is listed.
    EXPECT_EQ(computation.missingIsoMappings, (std::vector<std::string>{"TWN", "ZZZ"}));
    EXPECT_EQ(computation.computedAt, kNow);
    EXPECT_TRUE(computation.computedAt.isUtc());

    // factorApplied is the chosen price brought back to base currency over the base price: 1.99 /
    // 1.35 / 1.49 ≈ 0.989. targetRawPrice is the unsnapped target. oldPricePoint is empty because
    // the entity has no current prices.
    const TerritoryPricing canada{.countryCode = "CA",
                                  .iso3Code = "CAN",
                                  .currencyCode = "CAD",
                                  .pppFactor = 0.9,
                                  .oldPricePoint = std::nullopt,
                                  .newPricePoint = ApplePricePoint{.id = "can-1_99", .customerPrice = 1.99},
                                  .factorApplied = 1.99 / 1.35 / 1.49,
                                  .targetIndex = 2,
                                  .status = PricingStatus::pending,
                                  .message = std::nullopt,
                                  .rawIndexFactor = 0.9,
                                  .targetRawPrice = 1.49 * 0.9 * 1.35,
                                  .minimumAllowedPrice = 0.0,
                                  .indexYear = 2024};
    EXPECT_EQ(row(computation, "CAN"), canada);
    // An error row keeps its codes, currency and factor, and every field not listed here stays at
    // its default.
    const TerritoryPricing switzerland{.countryCode = "CH",
                                       .iso3Code = "CHE",
                                       .currencyCode = "CHF",
                                       .pppFactor = 1.2,
                                       .status = PricingStatus::error,
                                       .message = "exchange_rate_missing(targetCurrency=CHF)"};
    EXPECT_EQ(row(computation, "CHE"), switzerland);
}

TEST_F(PppComputerTest, BasePriceTable)
{
    struct Case {
        const char* name;
        std::string baseCountry;
        std::string pointId;
        std::optional<double> override;
        std::string baseIso3;
        double basePrice;
    };
    // The third point is taken from both the five-point US ladder and the four-point Canadian one.
    // Base codes match alpha-2 or alpha-3 in any letter case, and an id not on the ladder falls
    // back to that same middle point.
    const std::vector<Case> cases{
        {"5 points take the third", "US", "", std::nullopt, "USA", 1.49},
        {"4 points take the third cheapest", "CA", "", std::nullopt, "CAN", 1.99},
        {"alpha-3 in lower case", "can", "", std::nullopt, "CAN", 1.99},
        {"alpha-2 in lower case", "us", "", std::nullopt, "USA", 1.49},
        {"the point with the given id", "US", "usa-0_99", std::nullopt, "USA", 0.99},
        {"an unknown id takes the middle", "US", "nope", std::nullopt, "USA", 1.49},
        {"the override replaces the point", "US", "usa-0_99", 10.0, "USA", 10.0},
    };
    // Factor 1 for both possible base territories makes the base row's raw target equal the base
    // price, whether USA or CAN is the base.
    const PppComputeExtras allOnes{.basePriceOverride = std::nullopt, .custom = customOf({{"USA", 1.0}, {"CAN", 1.0}})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PppComputeExtras extras = allOnes;
        extras.basePriceOverride = c.override;
        const PricingComputation computation
            = compute(PricingOptions{.baseCountryCode = c.baseCountry, .basePricePointId = c.pointId}, extras);
        // The base territory converts at 1.0 with factor 1, so its raw target is the base price.
        EXPECT_EQ(row(computation, c.baseIso3).targetRawPrice, c.basePrice);
    }
}

TEST_F(PppComputerTest, DuplicateCodesPriceEveryTerritoryFromTheLaterBase)
{
    // The base is found by the code exactly as written, the later territory winning; every
    // territory still gets its own row.
    const std::vector<AppleTerritory> ladders{
        {.countryCode = "USA", .currencyCode = "USD", .points = {{"a1", 1.0}, {"a2", 2.0}, {"a3", 3.0}}},
        {.countryCode = "usa", .currencyCode = "USD", .points = {{"l1", 50.0}}},
        {.countryCode = "USA", .currencyCode = "USD", .points = {{"b1", 10.0}, {"b2", 20.0}, {"b3", 30.0}}},
    };
    const PppComputeExtras extras{.basePriceOverride = std::nullopt, .custom = customOf({{"USA", 1.0}})};
    // The index is empty, so only the custom factor 1 applies. Each row aims at 20 and snaps on
    // its own ladder: a3 is nearest on the first ladder, l1 is the lowercase ladder's only point,
    // and b2 matches exactly. Rows come back in ladder order here.
    const PricingComputation computation = computer_.compute({}, PricingOptions{}, ladders, {}, rates_, extras);
    ASSERT_EQ(computation.rows.size(), 3u);
    for (const TerritoryPricing& r : computation.rows) {
        SCOPED_TRACE(r.newPricePoint ? r.newPricePoint->id : "none");
        EXPECT_EQ(r.targetRawPrice, 20.0);
    }
    EXPECT_EQ(computation.rows[0].newPricePoint, (ApplePricePoint{"a3", 3.0}));
    EXPECT_EQ(computation.rows[1].newPricePoint, (ApplePricePoint{"l1", 50.0}));
    EXPECT_EQ(computation.rows[2].newPricePoint, (ApplePricePoint{"b2", 20.0}));
    // The default options name the base as USA, which the ladder written usa does not match, so
    // computing over that ladder alone throws.
    EXPECT_EQ(
        test::thrownText([&] { (void)computer_.compute({}, PricingOptions{}, {ladders[1]}, {}, rates_, extras); }),
        "Bad state: Base territory USA not found in Apple ladders");
}

TEST_F(PppComputerTest, BaseTerritoryFailures)
{
    struct Case {
        std::string baseCountry;
        std::string text;
    };
    // QQ is quoted as written and qqq upper-cased; Germany exists but has no points. baseCurrency
    // throws the same texts as compute.
    for (const Case& c : {Case{"QQ", "Bad state: Base territory QQ not found in Apple ladders"},
                          Case{"qqq", "Bad state: Base territory QQQ not found in Apple ladders"},
                          Case{"DE", "Bad state: Base territory DEU ladder is empty"}}) {
        SCOPED_TRACE(c.baseCountry);
        const PricingOptions options{.baseCountryCode = c.baseCountry};
        EXPECT_EQ(test::thrownText([&] { (void)compute(options); }), c.text);
        EXPECT_EQ(test::thrownText([&] { (void)PppComputer::baseCurrency(ladders_, options); }), c.text);
    }
    // A lower-case alpha-2 code still finds Britain and its currency.
    EXPECT_EQ(PppComputer::baseCurrency(ladders_, PricingOptions{.baseCountryCode = "gb"}), "GBP");
}

TEST_F(PppComputerTest, SmoothingExponentTable)
{
    struct Case {
        double exponent;
        double factor;
    };
    // For positive exponents the factor is the raw index value raised to the exponent: 0.64^0.5 =
    // 0.8 and 0.64^2 = 0.4096. Zero and negative exponents leave the raw 0.64, as an exponent of 1
    // would.
    for (const Case& c : {Case{0.5, 0.8}, Case{1.0, 0.64}, Case{0.0, 0.64}, Case{-2.0, 0.64}, Case{2.0, 0.64 * 0.64}}) {
        SCOPED_TRACE(c.exponent);
        const TerritoryPricing gb = row(compute(PricingOptions{.smoothingExponent = c.exponent}), "GBR");
        EXPECT_DOUBLE_EQ(gb.pppFactor, c.factor);
        // In every case here, rawIndexFactor and indexYear report the index entry untouched by
        // smoothing.
        EXPECT_EQ(gb.rawIndexFactor, 0.64);
        EXPECT_EQ(gb.indexYear, 2024);
    }
}

TEST_F(PppComputerTest, MinimumPriceTable)
{
    // France converts at 0.9; its ladder is 0.99 1.19 1.79 1.99 2.49 and the raw target is 1.2.
    struct Case {
        const char* name;
        double minBasePrice;
        double minimumAllowed;
        double price;
        int targetIndex;
    };
    const std::vector<Case> cases{
        {"nearest to 1.8 is 1.79, so the next point at or above is taken", 2.0, 2.0 * 0.9, 1.99, 3},
        {"nearest to 1.71 is 1.79, already above", 1.9, 1.9 * 0.9, 1.79, 2},
        {"no point reaches 9, so the most expensive", 10.0, 10.0 * 0.9, 2.49, 4},
        {"a minimum below the target changes nothing", 1.0, 0.9, 1.19, 1},
        {"a negative minimum counts as none", -1.0, 0.0, 1.19, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Override 1.0 × custom factor 1.2 / 0.9 × EUR rate 0.9 puts the raw target at 1.2 EUR,
        // which snaps to 1.19 when the minimum does not intervene.
        const PppComputeExtras extras{.basePriceOverride = 1.0, .custom = customOf({{"FRA", 1.2 / 0.9}})};
        const TerritoryPricing fr = row(compute(PricingOptions{.minBasePrice = c.minBasePrice}, extras), "FRA");
        // EXPECT_NEAR is used because dividing by 0.9 and multiplying back need not give 1.2
        // exactly.
        EXPECT_NEAR(*fr.targetRawPrice, 1.2, 1e-12);
        // The minimum is minBasePrice converted at the EUR rate, compared exactly because the
        // expected value repeats the same multiplication.
        EXPECT_EQ(fr.minimumAllowedPrice, c.minimumAllowed);
        EXPECT_EQ(newPrice(fr), c.price);
        EXPECT_EQ(fr.targetIndex, c.targetIndex);
    }
}

TEST_F(PppComputerTest, PreferredEndingTable)
{
    // Ecuador (0.99 1.29 1.49 1.99) and El Salvador (1.29 1.49) price in the base currency; the
    // target is 1.40 in both.
    struct Case {
        std::optional<double> ending;
        double ecuador;
        double salvador;
    };
    // With ending 0.99, Ecuador takes 0.99, which is 0.41 from 1.40 and nearer than 1.99. El
    // Salvador has no .99 point and falls back to its nearest, 1.49, 0.09 away against 0.11 for
    // 1.29. Without an ending, Ecuador's nearest is 1.49 too.
    for (const Case& c : {Case{0.99, 0.99, 1.49}, Case{std::nullopt, 1.49, 1.49}}) {
        SCOPED_TRACE(c.ending.value_or(-1));
        const PppComputeExtras extras{.basePriceOverride = 1.0, .custom = customOf({{"ECU", 1.40}, {"SLV", 1.40}})};
        const PricingComputation computation = compute(PricingOptions{.preferredEnding = c.ending}, extras);
        EXPECT_EQ(newPrice(row(computation, "ECU")), c.ecuador);
        EXPECT_EQ(newPrice(row(computation, "SLV")), c.salvador);
    }
}

TEST_F(PppComputerTest, AnEndingFarFromTheTargetLeavesTheNearestPoint)
{
    // Ecuador's points are 0.99 1.29 1.49 1.99: the only .29 point is taken within one dollar of
    // the target, else the plain nearest point.
    struct Case {
        double target;
        double expected;
    };
    // 1.29 lies 0.99 below 2.28 and is taken. It lies 1.01 below 2.30, too far, so the nearest
    // point 1.99 wins. At 5.0, 1.99 is both the nearest point and the top one.
    for (const Case& c : {Case{2.28, 1.29}, Case{2.30, 1.99}, Case{5.0, 1.99}}) {
        SCOPED_TRACE(c.target);
        const PppComputeExtras extras{.basePriceOverride = 1.0, .custom = customOf({{"ECU", c.target}})};
        const PricingComputation computation = compute(PricingOptions{.preferredEnding = 0.29}, extras);
        EXPECT_EQ(newPrice(row(computation, "ECU")), c.expected);
    }
}

TEST_F(PppComputerTest, ExactTargetPricesTable)
{
    struct Case {
        const char* name;
        std::optional<double> current;
        std::optional<ApplePricePoint> oldPoint;
        PricingStatus status;
    };
    // The target is 1.0 × 3.456789123 USD. A current price within 0.000001 of the new price counts
    // as unchanged, and 3.4567893 differs by about 1.8e-7. The current price becomes an old point
    // named store_ plus six decimals and the new point is named custom_ plus six decimals; both
    // keep the unrounded price. targetIndex -1 marks a price off the ladder.
    const std::vector<Case> cases{
        {"no current price", std::nullopt, std::nullopt, PricingStatus::pending},
        {"current within 0.000001", 3.4567893, ApplePricePoint{"store_3.456789", 3.4567893}, PricingStatus::unchanged},
        {"current differs", 3.5, ApplePricePoint{"store_3.500000", 3.5}, PricingStatus::updated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PricingEntity entity;
        if (c.current) {
            entity.historicalPrices = std::map<std::string, double>{{"USA", *c.current}};
        }
        const PppComputeExtras extras{
            .basePriceOverride = 1.0, .custom = customOf({{"USA", 3.456789123}}), .useExactTargetPrices = true};
        const TerritoryPricing us = row(compute(PricingOptions{}, extras, entity), "USA");
        EXPECT_EQ(us.newPricePoint, (ApplePricePoint{"custom_3.456789", 3.456789123}));
        EXPECT_EQ(us.targetIndex, -1);
        EXPECT_EQ(us.oldPricePoint, c.oldPoint);
        EXPECT_EQ(us.status, c.status);
    }
}

TEST_F(PppComputerTest, CurrentPricesSnapToTheLadder)
{
    PricingEntity entity;
    // Current prices are snapped to the territory's nearest point before comparison. US 1.5
    // becomes usa-1_49, equal to the new US point, so the row is unchanged. Canada's 1.49 stays
    // 1.49 but the new Canadian point is 1.99, so it is updated. Ecuador has no current price and
    // stays pending.
    entity.historicalPrices = std::map<std::string, double>{{"USA", 1.5}, {"CAN", 1.49}};
    const PricingComputation computation = compute(PricingOptions{}, {}, entity);
    const TerritoryPricing& us = row(computation, "USA");
    EXPECT_EQ(us.oldPricePoint, (ApplePricePoint{"usa-1_49", 1.49}));
    EXPECT_EQ(us.status, PricingStatus::unchanged);
    const TerritoryPricing& ca = row(computation, "CAN");
    EXPECT_EQ(ca.oldPricePoint, (ApplePricePoint{"can-1_49", 1.49}));
    EXPECT_EQ(ca.status, PricingStatus::updated);
    EXPECT_EQ(row(computation, "ECU").status, PricingStatus::pending);
}

TEST_F(PppComputerTest, CustomStrategyWithoutAFactorNeedsMapping)
{
    const PricingComputation computation = compute(
        PricingOptions{.smoothingExponent = 2.0},
        {.basePriceOverride = std::nullopt, .custom = customOf({{"USA", 1.0}, {"GBR", 0.5}})}, {}, "custom:s1");
    // France has no custom factor, so it becomes a needsMapping row with factor 1.0 instead of
    // taking its index value. Taiwan is treated alike, since here the custom factor, not the index
    // value, decides.
    const TerritoryPricing& fr = row(computation, "FRA");
    EXPECT_EQ(fr.status, PricingStatus::needsMapping);
    EXPECT_EQ(fr.message, "no_custom_factor_set(iso3=FRA)");
    EXPECT_EQ(fr.pppFactor, 1.0);
    EXPECT_EQ(row(computation, "TWN").status, PricingStatus::needsMapping);
    // Only the territory without an alpha-2 code is listed; missing custom factors are not.
    EXPECT_EQ(computation.missingIsoMappings, std::vector<std::string>{"ZZZ"});
    const TerritoryPricing& gb = row(computation, "GBR");
    EXPECT_EQ(gb.pppFactor, 0.5);  // custom factors are not smoothed
    EXPECT_EQ(gb.rawIndexFactor, 0.5);
    // A year comes only with an index entry, so a custom factor has none.
    EXPECT_EQ(gb.indexYear, std::nullopt);
}

TEST_F(PppComputerTest, StrategyKeysSelectTheIndex)
{
    struct Case {
        std::string key;
        PriceIndexKind kind;
        double britishFactor;
    };
    // Only the exact lower-case keys bigmac, spotify and netflix pick their own index. Every other
    // key here falls back to ppp, including the empty one, BigMac and custom:s1. Each index gives
    // Britain a different factor, which shows which one was loaded.
    for (const Case& c :
         {Case{"ppp", PriceIndexKind::ppp, 0.64}, Case{"nearest", PriceIndexKind::ppp, 0.64},
          Case{"custom:s1", PriceIndexKind::ppp, 0.64}, Case{"", PriceIndexKind::ppp, 0.64},
          Case{"BigMac", PriceIndexKind::ppp, 0.64}, Case{"bigmac", PriceIndexKind::bigMac, 0.5},
          Case{"spotify", PriceIndexKind::spotify, 0.7}, Case{"netflix", PriceIndexKind::netflix, 0.9}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PppComputer::indexForStrategy(c.key), c.kind);
        EXPECT_EQ(row(compute(PricingOptions{}, {}, {}, c.key), "GBR").pppFactor, c.britishFactor);
    }
}

TEST_F(PppComputerTest, IndexPrefersTheAlphaTwoKey)
{
    // GB and GBR carry different values and years, and the alpha-2 entry wins. Japan is found
    // through its alpha-3 key alone, and its year 2023 comes with it.
    const PppIndex index{{"US", {1.0, 2024}}, {"GB", {0.64, 2024}}, {"GBR", {0.1, 2020}}, {"JPN", {0.6, 2023}}};
    const PricingComputation computation = computer_.compute({}, PricingOptions{}, ladders_, index, rates_);
    EXPECT_EQ(row(computation, "GBR").pppFactor, 0.64);
    EXPECT_EQ(row(computation, "JPN").indexYear, 2023);
}

TEST_F(PppComputerTest, BaseCurrencyConvertsAtOneWithoutARate)
{
    // With no rates at all, USA and ECU are still priced because both use the base currency at
    // rate 1: Ecuador aims at 1.49 × 0.5 = 0.745 and takes 0.99. Britain now lacks its rate and
    // errors.
    rates_.clear();
    const PricingComputation computation = compute(PricingOptions{});
    EXPECT_EQ(newPrice(row(computation, "USA")), 1.49);
    EXPECT_EQ(newPrice(row(computation, "ECU")), 0.99);
    EXPECT_EQ(row(computation, "GBR").message, "exchange_rate_missing(targetCurrency=GBP)");
}

TEST_F(PppComputerTest, WithoutATranslatorRowMessagesAreTheKeys)
{
    rates_.clear();
    // Built with only the clock, the computer stores bare message keys and drops their arguments;
    // rows without a problem carry no message.
    const PppComputer untranslated([] { return kNow.toLocal(); });
    const PricingComputation computation
        = untranslated.compute({}, PricingOptions{}, ladders_, assets_.loadIndex(PriceIndexKind::ppp), rates_);
    EXPECT_EQ(row(computation, "GBR").message, "exchange_rate_missing");
    EXPECT_EQ(row(computation, "USA").message, std::nullopt);
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

std::string bitsOf(double value)
{
    // Prints the IEEE bit pattern in hex so rows compare bit for bit: 0.0 and -0.0 differ, and so
    // do values one ulp apart that EXPECT_DOUBLE_EQ would accept.
    std::ostringstream text;
    text << std::hex << std::bit_cast<std::uint64_t>(value);
    return text.str();
}

std::string bitsOf(const std::optional<double>& value)
{
    // none marks an absent value and cannot collide with a hex pattern.
    return value ? bitsOf(*value) : "none";
}

std::string fieldsOf(const std::optional<ApplePricePoint>& point)
{
    return point ? point->id + "@" + bitsOf(point->customerPrice) : "none";
}

// Every field of a row, doubles by their bits.
std::string fieldsOf(const TerritoryPricing& row)
{
    // Fields are joined with spaces into one string, so a mismatch prints the whole row on both
    // sides.
    return row.countryCode + " " + row.iso3Code + " " + row.currencyCode + " " + bitsOf(row.pppFactor) + " "
        + fieldsOf(row.oldPricePoint) + " " + fieldsOf(row.newPricePoint) + " " + bitsOf(row.factorApplied) + " "
        + (row.targetIndex ? std::to_string(*row.targetIndex) : "none") + " " + std::string(name(row.status)) + " "
        + row.message.value_or("none") + " " + bitsOf(row.rawIndexFactor) + " " + bitsOf(row.targetRawPrice) + " "
        + bitsOf(row.minimumAllowedPrice) + " " + (row.indexYear ? std::to_string(*row.indexYear) : "none");
}

void expectSameComputation(const PricingComputation& plain, const PricingComputation& prepared)
{
    // The ASSERT returns from this helper before rows of unequal lists are indexed; the
    // missing-mapping list and the timestamp are compared after the rows.
    ASSERT_EQ(plain.rows.size(), prepared.rows.size());
    for (std::size_t i = 0; i < plain.rows.size(); ++i) {
        EXPECT_EQ(fieldsOf(plain.rows[i]), fieldsOf(prepared.rows[i]));
    }
    EXPECT_EQ(plain.missingIsoMappings, prepared.missingIsoMappings);
    EXPECT_EQ(plain.computedAt, prepared.computedAt);
}

// Ladders with equal neighbouring prices, repeated ids, prices too small to tell apart next to
// a large target, and two territories sharing a currency.
std::vector<AppleTerritory> crowdedLadders()
{
    // CAN's currency code is lowercase cad and its points are out of price order. deu is a
    // lowercase territory code. GBR's first two points are 1e-300 and 2e-300. CHE and ZZZ have
    // currencies without a rate.
    return {
        {.countryCode = "USA",
         .currencyCode = "USD",
         .points = {{"u1", 1.0}, {"u2", 2.0}, {"u2", 2.0}, {"u3", 2.0}, {"u4", 2.99}, {"u5", 3.99}}},
        {.countryCode = "CAN",
         .currencyCode = "cad",
         .points = {{"c1", 0.99}, {"c2", 0.99}, {"c1", 0.99}, {"c3", 1.99}, {"c3", 1.99}, {"c4", 1.49}}},
        {.countryCode = "GBR", .currencyCode = "GBP", .points = {{"g1", 1e-300}, {"g2", 2e-300}, {"g3", 1.0}}},
        {.countryCode = "JPN", .currencyCode = "JPY", .points = {{"j1", 100.0}, {"j2", 100.0}, {"j3", 200.0}}},
        {.countryCode = "FRA", .currencyCode = "EUR", .points = {{"f1", 0.99}, {"f2", 1.49}, {"f3", 1.99}}},
        {.countryCode = "deu", .currencyCode = "EUR", .points = {{"d1", 0.49}, {"d2", 0.99}}},
        {.countryCode = "CHE", .currencyCode = "CHF", .points = {{"h1", 1.0}}},
        {.countryCode = "ZZZ", .currencyCode = "ZZD", .points = {{"z1", 1.0}}},
    };
}

}  // namespace

TEST_F(PppComputerTest, PreparedRunComputesWhatThePlainPathComputes)
{
    // Options, current prices and extras vary from product to product in a pattern that does not
    // repeat over the table, so that whatever a run keeps between products is exercised.
    const std::vector<std::string> baseCountries{"US", "USA", "us", "GB", "JPN"};
    // Ids include the empty default, ids from the crowded ladders (u2 appears twice there) and one
    // that matches nothing.
    const std::vector<std::string> basePointIds{"", "usa-1_29", "u2", "u3", "g3", "jpn-200", "missing"};
    const std::vector<double> exponents{1.0, 0.8, 0.5, 0.0, -1.0, 2.0, 0.8};
    const std::vector<std::optional<double>> endings{std::nullopt, 0.99, 0.49, 0.0, 1.5};
    // A minimum of 1e300 lies above every point, driving the most-expensive fallback shown in
    // MinimumPriceTable.
    const std::vector<double> minimums{0.0, 0.99, 5.0, -1.0, 1e300};
    const std::vector<PppComputeExtras> extras{
        {},
        {.basePriceOverride = 3.5, .custom = std::nullopt},
        {.basePriceOverride = 1e300, .custom = std::nullopt},
        {.basePriceOverride = std::nullopt, .custom = std::nullopt, .useExactTargetPrices = true},
        {.basePriceOverride = 2.0, .custom = customOf({{"FRA", 1.3}, {"GBR", 0.7}, {"USA", 1.0}})},
        {.basePriceOverride = std::nullopt,
         .custom = customOf({{"CAN", 2.0}, {"JPN", 0.5}}),
         .useExactTargetPrices = true},
    };
    // The second map prices ZZZ and puts 1.5e-300 between GBR's two tiny points. The third names
    // AAA, which has no ladder, and a lowercase usa key.
    const std::vector<std::map<std::string, double>> currentPrices{
        {},
        {{"USA", 2.0}, {"CAN", 0.99}, {"GBR", 1.5e-300}, {"JPN", 150.0}, {"ZZZ", 1.0}},
        {{"FRA", 1.49}, {"DEU", 0.99}, {"CHE", 1.0}, {"ECU", 1.29}, {"AAA", 1.0}, {"usa", 1.0}},
    };
    // ppp appears twice, so a second run is prepared over the same index.
    const std::vector<std::string> strategies{"ppp", "bigmac", "ppp", "netflix"};

    // Each ladder set goes through both the vector overload of compute and a LadderSet built from
    // it.
    for (const std::vector<AppleTerritory>& territories : {assets_.loadAppleTerritories(), crowdedLadders()}) {
        const LadderSet ladders(territories);
        for (const std::string& strategy : strategies) {
            const PppIndex& index = assets_.loadIndex(PppComputer::indexForStrategy(strategy));
            // One run serves all 60 products of a strategy, so anything it keeps must not carry
            // one product's options, prices or extras into the next.
            const PppRun run = computer_.prepare(ladders, index, rates_);
            for (std::size_t product = 0; product < 60; ++product) {
                PricingEntity entity{.id = "p" + std::to_string(product)};
                // Every fourth product gets no current-price map at all, while products drawing
                // currentPrices[0] get an empty one, so both shapes are compared.
                if (product % 4 != 3) {
                    entity.historicalPrices = currentPrices[product % currentPrices.size()];
                }
                const PricingOptions options{.baseCountryCode = baseCountries[product % baseCountries.size()],
                                             .basePricePointId = basePointIds[product % basePointIds.size()],
                                             .minBasePrice = minimums[product % minimums.size()],
                                             .smoothingExponent = exponents[product % exponents.size()],
                                             .useNearestRank = false,
                                             .preferredEnding = endings[product % endings.size()]};
                const PppComputeExtras& productExtras = extras[product % extras.size()];
                SCOPED_TRACE(strategy + " product " + std::to_string(product));
                // The plain path runs first inside thrownText, whose empty result is taken as no
                // exception. When it throws, the prepared run must throw the same text.
                const std::string failure = test::thrownText(
                    [&] { (void)computer_.compute(entity, options, territories, index, rates_, productExtras); });
                if (!failure.empty()) {
                    EXPECT_EQ(test::thrownText([&] { (void)run.compute(entity, options, productExtras); }), failure);
                    continue;
                }
                const PricingComputation plain
                    = computer_.compute(entity, options, territories, index, rates_, productExtras);
                expectSameComputation(plain, run.compute(entity, options, productExtras));
                // The LadderSet overload is held to the same plain result.
                expectSameComputation(plain, computer_.compute(entity, options, ladders, index, rates_, productExtras));
            }
        }
    }
}

}  // namespace ferrolin

namespace ferrolin {
namespace {

// A Google Play product: priced in its regions' own currencies without App Store points (Germany
// has none in the fixture), Japan in whole yen, the ending and the minimum applied after rounding;
// a region without an index value or a rate says why instead.
TEST_F(PppComputerTest, GooglePlayRegionsArePricedOffTheLaddersAsGoogleTakesPrices)
{
    const std::vector<StorePrice> regions{
        {.territoryCode = "US", .currencyCode = "USD", .amount = 2.99},
        {.territoryCode = "JP", .currencyCode = "JPY", .amount = 480},
        {.territoryCode = "DE", .currencyCode = "EUR", .amount = 2.99},
        {.territoryCode = "GB", .currencyCode = "USD", .amount = 2.99},
        {.territoryCode = "CH", .currencyCode = "CHF", .amount = 2.99},
        {.territoryCode = "TW", .currencyCode = "TWD", .amount = 90},
    };
    const LadderSet google(googlePlayPricingTerritories(regions, {}, assets_.loadAppleTerritories(), "USA"));
    PppComputeExtras extras;
    // Rounding comes after the ending and the minimum: JPN 269.1 becomes 269 and DEU 2.287 becomes
    // 2.29.
    extras.googlePlayRounding = true;
    const auto computeWith = [&](const PricingOptions& options) {
        return computer_.compute({}, options, google, assets_.loadIndex(PriceIndexKind::ppp), rates_, extras);
    };
    struct Case {
        std::optional<double> ending;
        double minimum;
        std::map<std::string, double> prices;
    };
    const Case cases[] = {
        // 2.99 × factor × rate: JPN 269.1, DEU 2.287, GBR (sold in dollars) 1.9136.
        {std::nullopt, 0, {{"USA", 2.99}, {"JPN", 269}, {"DEU", 2.29}, {"GBR", 1.91}}},
        {0.99, 0, {{"USA", 2.99}, {"JPN", 269}, {"DEU", 1.99}, {"GBR", 1.99}}},
        // A minimum of $2.50: ¥375, €2.25 and $2.50, each on the ending above it where there is one.
        {0.99, 2.5, {{"USA", 2.99}, {"JPN", 375}, {"DEU", 2.99}, {"GBR", 2.99}}},
        // The base territory takes the ending like any other: $2.99 lies as near $2.49 as $3.49,
        // and the tie goes up, so the review and the write move the United States to $3.49.
        {0.49, 0, {{"USA", 3.49}, {"JPN", 269}, {"DEU", 2.49}, {"GBR", 1.49}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        const PricingComputation computation
            = computeWith({.basePricePointId = "usa-2_99", .minBasePrice = c.minimum, .preferredEnding = c.ending});
        // All six regions get rows, the error rows included.
        ASSERT_EQ(computation.rows.size(), 6U);
        for (const auto& [iso3, price] : c.prices) {
            SCOPED_TRACE(iso3);
            const TerritoryPricing& priced = row(computation, iso3);
            EXPECT_NEAR(newPrice(priced).value_or(-1), price, 1e-9);
            // -1, as with exact targets, because the price is not a position on a ladder.
            EXPECT_EQ(priced.targetIndex, -1);
            EXPECT_EQ(priced.status, PricingStatus::pending);
        }
        // Britain keeps its region's dollar currency, which is why its target applies no GBP rate.
        EXPECT_EQ(row(computation, "GBR").currencyCode, "USD");
        EXPECT_EQ(row(computation, "CHE").message, "exchange_rate_missing(targetCurrency=CHF)");
        EXPECT_EQ(row(computation, "CHE").newPricePoint, std::nullopt);
        EXPECT_EQ(row(computation, "TWN").message, "ppp_index_missing()");
    }
}

}  // namespace
}  // namespace ferrolin
