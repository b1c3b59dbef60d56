#include "logic/price_update_rows.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "models/pricing_models.h"

namespace ferrolin {
namespace {

ApplePricePoint point(const std::string& id, double price)
{
    return ApplePricePoint{.id = id, .customerPrice = price};
}

TerritoryPricing row(const std::string& iso3, std::optional<ApplePricePoint> oldPoint,
                     std::optional<ApplePricePoint> newPoint)
{
    return TerritoryPricing{.countryCode = iso3.substr(0, 2),
                            .iso3Code = iso3,
                            .currencyCode = "EUR",
                            .pppFactor = 0.8,
                            .oldPricePoint = std::move(oldPoint),
                            .newPricePoint = std::move(newPoint),
                            .status = PricingStatus::updated,
                            .indexYear = 2024};
}

// "iso3 = price" per row, so that a failing case shows which rows and values came out.
std::vector<std::string> summary(const std::vector<TerritoryPricing>& rows)
{
    std::vector<std::string> lines;
    for (const TerritoryPricing& r : rows) {
        lines.push_back(r.iso3Code + " = " + (r.newPricePoint ? r.newPricePoint->id : "none"));
    }
    return lines;
}

TEST(BuildStorePriceByIso3Map, KeysByTrimmedUpperAlpha3Table)
{
    struct Case {
        const char* name;
        std::vector<StorePrice> prices;
        std::vector<std::pair<std::string, double>> entries;  // key → amount, in map order
    };
    const std::vector<Case> cases{
        {"DE in lower case, padded and as DEU collapse; the last wins at the first position",
         {{"FRA", "EUR", 1.0}, {"de", "EUR", 2.0}, {" DE ", "EUR", 3.0}, {"ITA", "EUR", 4.0}, {"DEU", "EUR", 5.0}},
         {{"FRA", 1.0}, {"DEU", 5.0}, {"ITA", 4.0}}},
        {"blank codes are ignored", {{"", "USD", 1.0}, {" \t", "USD", 2.0}, {"us", "USD", 3.0}}, {{"USA", 3.0}}},
        {"unknown two-letter and other lengths stay as they are",
         {{"zz", "USD", 1.0}, {"q", "USD", 2.0}, {" abcd ", "USD", 3.0}, {"xk", "EUR", 4.0}},
         {{"ZZ", 1.0}, {"Q", 2.0}, {"ABCD", 3.0}, {"XKS", 4.0}}},
        {"no prices", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, double>> entries;
        for (const auto& [key, price] : buildStorePriceByIso3Map(c.prices)) {
            entries.emplace_back(key, price.amount);
        }
        EXPECT_EQ(entries, c.entries);
    }
}

TEST(FilterRowsWithEffectiveChanges, KeepsRowsThatChangeThePriceTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<TerritoryPricing> rows;
        std::vector<StorePrice> storePrices;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases{
        {"a difference of 0.0000005 is no change", {row("DEU", point("o", 4.99), point("n", 4.9900005))}, {}, {}},
        {"a difference of 0.000002 is a change", {row("DEU", point("o", 4.99), point("n", 4.990002))}, {}, {"DEU = n"}},
        {"without an old point the store price is current",
         {row("DEU", std::nullopt, point("same", 4.99)), row("FRA", std::nullopt, point("other", 3.99))},
         {{"de", "EUR", 4.99}, {"FRA", "EUR", 2.99}},
         {"FRA = other"}},
        {"the old point wins over the store price",
         {row("DEU", point("o", 5.99), point("n", 4.99))},
         {{"DEU", "EUR", 4.99}},
         {"DEU = n"}},
        {"without any current price the row stays", {row("DEU", std::nullopt, point("n", 4.99))}, {}, {"DEU = n"}},
        {"fra and FRA: the later row at the first position",
         {row("fra", std::nullopt, point("first", 1.0)), row("DEU", std::nullopt, point("d", 2.0)),
          row(" FRA", std::nullopt, point("second", 3.0))},
         {},
         {" FRA = second", "DEU = d"}},
        {"rows without a new point or a code are skipped",
         {row("DEU", point("o", 1.0), std::nullopt), row("  ", std::nullopt, point("n", 1.0))},
         {},
         {}},
        {"a NaN price is a change",
         {row("DEU", point("o", nan), point("n", 1.0)), row("FRA", point("o", 1.0), point("n", nan))},
         {},
         {"DEU = n", "FRA = n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(filterRowsWithEffectiveChanges(c.rows, c.storePrices)), c.kept);
    }
}

const std::map<std::string, std::vector<ApplePricePoint>> kLadders{
    {"DEU", {point("d0", 5.49), point("d1", 4.99), point("d2", 5.99)}},
    {"FRA", {point("f1", 3.99), point("f2", 5.0)}},
    {"BRA", {point("b1", 19.9)}},
    {"ZZZ", {point("z1", 1.0)}},
};

PricingComputation computation()
{
    return PricingComputation{.rows = {row("DEU", point("cd-old", 5.49), point("cd", 5.99)),
                                       row("FRA", std::nullopt, point("cf", 3.49)),
                                       row("USA", point("cu-old", 8.99), point("cu", 9.99)),
                                       row("JPN", point("cj-old", 800.0), std::nullopt)}};
}

TEST(BuildAppleRowsForUpdate, ManualAndComputedRowsTable)
{
    struct Case {
        const char* name;
        std::optional<PricingComputation> computation;
        bool includeComputedRows;
        InsertionOrderedMap<std::string, std::string> manual;
        std::vector<StorePrice> storePrices;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {"manual choices first, then the other computed rows with a new point",
         computation(),
         true,
         {{"BRA", "b1"}, {"DEU", "d1"}},
         {},
         {"BRA = b1", "DEU = d1", "FRA = cf", "USA = cu"}},
        {"a manual choice keyed in lower case still keeps the computed row out",
         computation(),
         true,
         {{"deu", "d1"}},
         {},
         {"DEU = d1", "FRA = cf", "USA = cu"}},
        {"a point id outside the ladder drops the territory, computed row included",
         computation(),
         true,
         {{"DEU", "missing"}},
         {},
         {"FRA = cf", "USA = cu"}},
        {"a territory without a ladder gives no row", computation(), false, {{"GBR", "g1"}}, {}, {}},
        {"only manual choices without computed rows", computation(), false, {{"BRA", "b1"}}, {}, {"BRA = b1"}},
        {"an absent computation gives the same", std::nullopt, true, {{"BRA", "b1"}}, {}, {"BRA = b1"}},
        {"a manual choice equal to the store price is removed",
         std::nullopt,
         false,
         {{"FRA", "f1"}, {"BRA", "b1"}},
         {{"FRA", "EUR", 3.9900004}},
         {"BRA = b1"}},
        {"a manual choice equal to the computed old point is removed",
         computation(),
         false,
         {{"DEU", "d0"}, {"BRA", "b1"}},
         {},
         {"BRA = b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            summary(buildAppleRowsForUpdate(c.computation, c.includeComputedRows, kLadders, c.manual, c.storePrices)),
            c.rows);
    }
}

TEST(BuildAppleRowsForUpdate, BuildsManualRowsTable)
{
    const PricingComputation computed = computation();
    struct Case {
        const char* name;
        std::string territory;
        std::string pricePointId;
        std::vector<StorePrice> storePrices;
        TerritoryPricing expected;
    };
    const std::vector<Case> cases{
        {"no computed row and no store price: USD, factor 1.0, no old point",
         "bra",
         "b1",
         {},
         {.countryCode = "BR",
          .iso3Code = "BRA",
          .currencyCode = "USD",
          .pppFactor = 1.0,
          .newPricePoint = point("b1", 19.9)}},
        {"a store price gives the currency and the synthetic old point",
         "FRA",
         "f1",
         {{"fra", "eur", 5.0}, {"FRA", "USD", 1.0}},
         {.countryCode = "FR",
          .iso3Code = "FRA",
          .currencyCode = "EUR",
          .pppFactor = 0.8,
          .oldPricePoint = point("store_5.0", 5.0),
          .newPricePoint = point("f1", 3.99)}},
        {"the computed old point and factor win over the store price",
         "DEU",
         "d1",
         {{"DEU", "eur", 4.99}},
         {.countryCode = "DE",
          .iso3Code = "DEU",
          .currencyCode = "EUR",
          .pppFactor = 0.8,
          .oldPricePoint = point("cd-old", 5.49),
          .newPricePoint = point("d1", 4.99)}},
        {"a store price matches only an alpha-3 code, not trimmed",
         "DEU",
         "d2",
         {{"DE", "EUR", 4.99}, {" DEU", "EUR", 4.99}},
         {.countryCode = "DE",
          .iso3Code = "DEU",
          .currencyCode = "USD",
          .pppFactor = 0.8,
          .oldPricePoint = point("cd-old", 5.49),
          .newPricePoint = point("d2", 5.99)}},
        {"a territory without an alpha-2 code keeps its alpha-3 code",
         "ZZZ",
         "z1",
         {{"ZZZ", "usd", 4.99}},
         {.countryCode = "ZZZ",
          .iso3Code = "ZZZ",
          .currencyCode = "USD",
          .pppFactor = 1.0,
          .oldPricePoint = point("store_4.99", 4.99),
          .newPricePoint = point("z1", 1.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows
            = buildAppleRowsForUpdate(computed, false, kLadders, {{c.territory, c.pricePointId}}, c.storePrices);
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0], c.expected) << describe(rows[0]);
    }
}

}  // namespace
}  // namespace ferrolin
