/*
 * Tests StaticPricePointTable, which is read from an asset JSON of territories, each with a
 * country code and a list of price points whose ids encode a tier. The helpers build points whose
 * ids come from encodeSubscriptionPricePointId for FRA and a given tier. frenchTable builds one
 * shared table from them. The tests check the price key format, exact and nearest lookups, the
 * closest price inside a range, and which malformed asset shapes are skipped and which throw
 * TypeError.
 */
#include "logic/static_price_point_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "logic/apple_price_point_ids.h"

namespace ferrolin {
namespace {

std::string pointId(const std::string& tier)
{
    // Every point id here is encoded for FRA with "0" as its third part, so only the tier varies
    // between points.
    return encodeSubscriptionPricePointId("FRA", tier, "0");
}

Json point(const std::string& tier, const Json& price)
{
    return Json{{"id", pointId(tier)}, {"customerPrice", price}};
}

StaticPricePointEntry entry(double price, const std::string& tier)
{
    return StaticPricePointEntry{.customerPrice = price, .tier = tier};
}

Json document(const std::string& countryCode, const Json& points)
{
    Json territory = Json::object();
    territory["countryCode"] = countryCode;
    territory["points"] = points;
    Json territories = Json::array();
    territories.push_back(territory);
    Json result = Json::object();
    result["territories"] = territories;
    return result;
}

const StaticPricePointTable& frenchTable()
{
    // Built once as a function-local static and shared by the lookup tests. The code " fra " is
    // padded and lower-case, and price 14.0 is given as the text "14.0"; the lookups below still
    // find both.
    static const StaticPricePointTable table = StaticPricePointTable::fromAssetJson(
        document(" fra ",
                 Json::array({point("10010", 0.99), point("10012", 1.09), point("10013", 1.19), point("10100", 10.0),
                              point("10101", 11.0), point("10130", "14.0"), point("10131", 14.5), point("10132", 15.0),
                              point("10140", 16.0)})));
    return table;
}

TEST(StaticPricePointTable, PriceKeyHasFourDecimals)
{
    // The price is rounded to four decimals before formatting, so 0.99995 becomes "1.0000" and the
    // integer 12 gets four zeros.
    EXPECT_EQ(StaticPricePointTable::priceKey(0.99), "0.9900");
    EXPECT_EQ(StaticPricePointTable::priceKey(12), "12.0000");
    EXPECT_EQ(StaticPricePointTable::priceKey(0.99995), "1.0000");
}

TEST(StaticPricePointTable, FindsTheExactOrTheNearestPriceWithinOneCent)
{
    struct Case {
        std::string name;
        std::string territory;
        double price;
        std::optional<StaticPricePointEntry> entry;
    };
    // A lookup takes the exact price or the nearest one within a cent. 0.995 is half a cent from
    // 0.99 and takes it. 1.02 is 3 cents above 0.99 and 7 below 1.09, so it finds nothing. The
    // territory is matched regardless of case, and an absent territory gives nullopt.
    const std::vector<Case> cases{
        {"exact price", "FRA", 1.09, entry(1.09, "10012")},
        {"lower-case territory", "fra", 0.99, entry(0.99, "10010")},
        {"a text price", "FRA", 14.0, entry(14.0, "10130")},
        {"0.995 takes 0.99, half a cent away", "FRA", 0.995, entry(0.99, "10010")},
        {"1.02 finds nothing between 0.99 and 1.09", "FRA", 1.02, std::nullopt},
        {"unknown territory", "DEU", 0.99, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frenchTable().findStaticPricePointEntry(c.territory, c.price), c.entry);
    }
}

TEST(StaticPricePointTable, FindsTheClosestPriceInsideARange)
{
    struct Case {
        std::string name;
        double upper;
        double lower;
        double target;
        std::optional<StaticPricePointEntry> entry;
    };
    // Arguments are upper, lower, then target. For 13.09, 14.0 is 0.91 away and 14.5 is 1.41 away,
    // so 14.0 wins. With both bounds at 15, 15.0 is found even though the target of 20 lies
    // outside. 10.5 is equally far from 10.0 and 11.0, and the earlier entry wins.
    const std::vector<Case> cases{
        {"closest to 13.09 between 10 and 15", 15.0, 10.0, 13.09, entry(14.0, "10130")},
        {"bounds are inclusive", 15.0, 15.0, 20.0, entry(15.0, "10132")},
        {"a tie goes to the first in table order", 11.0, 10.0, 10.5, entry(10.0, "10100")},
        {"nothing in range", 9.0, 2.0, 5.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frenchTable().findClosestStaticPricePointEntry("FRA", c.upper, c.lower, c.target), c.entry);
    }
}

TEST(StaticPricePointTable, ReadsTheAssetTolerantlyButRejectsWrongTypes)
{
    // Only ITA is counted. A non-object territory, a blank code, a territory without points and
    // one with an empty points list all leave no territory. Inside ITA, a non-object point, a
    // blank id and the price text "n/a" do not stop the rest from being read.
    const StaticPricePointTable table = StaticPricePointTable::fromAssetJson(
        Json{{"territories",
              Json::array(
                  {Json("not an object"), Json{{"countryCode", "  "}, {"points", Json::array({point("10001", 1.0)})}},
                   Json{{"countryCode", "DEU"}}, Json{{"countryCode", "AUT"}, {"points", Json::array()}},
                   Json{{"countryCode", "ITA"},
                        {"points",
                         Json::array({Json(3), Json{{"id", " "}, {"customerPrice", 1.0}},
                                      Json{{"id", pointId("10002")}, {"customerPrice", "n/a"}}, point("10004", 2.0),
                                      Json{{"id", "%%"}, {"customerPrice", 3.0}}, point("10003", 2.0)})}}})}});
    EXPECT_EQ(table.territoryCount(), 1U);
    // A later point of the same price replaces the earlier one; an id without a tier gives none.
    EXPECT_EQ(table.findStaticPricePointEntry("ITA", 2.0), entry(2.0, "10003"));
    EXPECT_EQ(table.findStaticPricePointEntry("ITA", 3.0),
              (StaticPricePointEntry{.customerPrice = 3.0, .tier = std::nullopt}));
    // An object with no territories key reads as an empty table, not as an error.
    EXPECT_EQ(StaticPricePointTable::fromAssetJson(Json::object()).territoryCount(), 0U);

    // A field that is present with the wrong JSON type throws TypeError instead: territories as a
    // string, a numeric country code, points as an object, or a numeric id.
    const std::vector<Json> malformed{
        Json{{"territories", "all"}},
        Json{{"territories", Json::array({Json{{"countryCode", 840}, {"points", Json::array()}}})}},
        Json{{"territories", Json::array({Json{{"countryCode", "USA"}, {"points", Json::object()}}})}},
        Json{{"territories",
              Json::array(
                  {Json{{"countryCode", "USA"}, {"points", Json::array({Json{{"id", 7}, {"customerPrice", 1}}})}}})}},
    };
    for (const Json& document : malformed) {
        SCOPED_TRACE(document.dump());
        EXPECT_THROW((void)StaticPricePointTable::fromAssetJson(document), TypeError);
    }
}

}  // namespace
}  // namespace ferrolin
