/*
 * Checks exportedTerritoryLadder, which turns one territory's App Store price point listing into
 * an AppleTerritory ladder. The free point at price 0 is dropped and the rest are sorted by tier.
 * Their ids are re-encoded with product 0 so they no longer name a product. The currency comes
 * from the territory list or, when that has none, from the listing itself. A listing that breaks
 * any of the checks below yields no ladder and a problem text instead.
 */
#include "logic/price_point_ladder_export.h"

#include <gtest/gtest.h>

#include "logic/apple_price_point_ids.h"

namespace ferrolin {
namespace {

const AppStoreTerritory kGermany{.code = "DEU", .name = "Germany", .currency = "EUR"};

ListedPricePoint point(const std::string& territory, const std::string& tier, std::optional<double> price)
{
    // Ids are encoded with a fixed product id, which the export must replace.
    return ListedPricePoint{.id = encodeIapPricePointId(territory, tier, "6450000001"), .customerPrice = price};
}

TEST(PricePointLadderExport, KeepsThePricedPointsInTierOrderWithProductIndependentIds)
{
    // Apple lists the free point too, and not necessarily in tier order.
    const ListedTerritoryLadder listed{
        .points = {point("DEU", "10002", 0.39), point("DEU", "10000", 0.0), point("DEU", "10001", 0.29)},
        .currency = "EUR"};
    // Input tiers arrive as 10002, 10000, 10001; the output holds 10001 then 10002, with 10000
    // gone.
    const ExportedTerritoryLadder exported = exportedTerritoryLadder(kGermany, listed);
    ASSERT_TRUE(exported.ladder) << exported.problem;
    EXPECT_EQ(*exported.ladder,
              (AppleTerritory{.countryCode = "DEU",
                              .countryName = "Germany",
                              .currencyCode = "EUR",
                              .points = {{encodeIapPricePointId("DEU", "10001", "0"), 0.29},
                                         {encodeIapPricePointId("DEU", "10002", "0"), 0.39}}}));
    // The ids read back like the shipped files' ids.
    EXPECT_EQ(pricePointOrdinalFromId(exported.ladder->points.front().id), 0);
}

TEST(PricePointLadderExport, TerritoryListWithoutCurrencyTakesTheAnswers)
{
    // The territory list names no currency, so the listing's EUR is used.
    const AppStoreTerritory kosovo{.code = "XKS", .name = "Kosovo", .currency = std::nullopt};
    const ExportedTerritoryLadder exported
        = exportedTerritoryLadder(kosovo, {.points = {point("XKS", "10001", 0.29)}, .currency = "EUR"});
    ASSERT_TRUE(exported.ladder);
    EXPECT_EQ(exported.ladder->currencyCode, "EUR");
}

TEST(PricePointLadderExport, OddAnswersNameTheirProblem)
{
    struct Case {
        std::string name;
        ListedTerritoryLadder listed;
        std::string problem;
    };
    // Prices must rise strictly from tier to tier: a drop and an equal price both stop the export,
    // naming the tier where they occur. A missing and a negative price share one text. An id that
    // cannot be decoded, or whose tier is not a number, is quoted whole. A currency disagreeing
    // with the territory list is refused.
    const std::vector<Case> cases{
        {"nothing listed", {.points = {}, .currency = "EUR"}, "no price points"},
        {"only the free point", {.points = {point("DEU", "10000", 0.0)}, .currency = "EUR"}, "no price points"},
        {"no currency",
         {.points = {point("DEU", "10001", 0.29)}, .currency = std::nullopt},
         "the answer names no currency"},
        {"another currency",
         {.points = {point("DEU", "10001", 0.29)}, .currency = "USD"},
         "currency USD where the territory list has EUR"},
        {"another territory's point",
         {.points = {point("DEU", "10001", 0.29), point("FRA", "10002", 0.39)}, .currency = "EUR"},
         "a price point of FRA"},
        {"unreadable id",
         {.points = {{.id = "not-base64-json", .customerPrice = 0.29}}, .currency = "EUR"},
         "a price point id that cannot be read (not-base64-json)"},
        {"tier not a number",
         {.points = {point("DEU", "ten", 0.29)}, .currency = "EUR"},
         "a price point id that cannot be read (" + encodeIapPricePointId("DEU", "ten", "6450000001") + ")"},
        {"price missing",
         {.points = {point("DEU", "10001", std::nullopt)}, .currency = "EUR"},
         "no usable price at tier 10001"},
        {"price below 0",
         {.points = {point("DEU", "10001", -1.0)}, .currency = "EUR"},
         "no usable price at tier 10001"},
        {"tier twice",
         {.points = {point("DEU", "10001", 0.29), point("DEU", "10001", 0.29)}, .currency = "EUR"},
         "tier 10001 listed twice"},
        {"falling price",
         {.points = {point("DEU", "10001", 0.29), point("DEU", "10002", 0.39), point("DEU", "10003", 0.35)},
          .currency = "EUR"},
         "prices do not rise at tier 10003"},
        {"equal prices",
         {.points = {point("DEU", "10001", 0.29), point("DEU", "10002", 0.29)}, .currency = "EUR"},
         "prices do not rise at tier 10002"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ExportedTerritoryLadder exported = exportedTerritoryLadder(kGermany, test.listed);
        // Each bad listing gives no ladder at all, never a partial one.
        EXPECT_EQ(exported.ladder, std::nullopt);
        EXPECT_EQ(exported.problem, test.problem);
    }
}

}  // namespace
}  // namespace ferrolin
