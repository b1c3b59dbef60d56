/*
 * Tests the code that turns App Store Connect JSON:API resources (subscription prices, price
 * points and territories) into `StorePrice` values and per-plan price candidates. The local
 * helpers build resources in the same shape as the service's responses. `item` gives a resource
 * optional territory and price-point relationships, and `IncludedIndex` maps "type/id" keys to
 * included resources so those relationships can be resolved. The tests move from the smallest
 * pieces to the whole: plan-type normalisation, then resolving a territory to an ISO3 code, then a
 * single candidate, then extraction from a full resource, and last the current and upcoming
 * buckets built from many items.
 */
#include "services/apple/apple_subscription_price_items.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Fixed "now" passed to every call, so whether a start date counts as current or upcoming is
// decided against it rather than the wall clock.
const DateTime kNow = DateTime::utc(2026, 3, 1, 12);

// Builds an expected `StorePrice`; amounts are compared exactly, so the expected values must equal
// what parsing the JSON gives.
StorePrice price(const std::string& territory, const std::string& currency, double amount)
{
    return StorePrice{.territoryCode = territory, .currencyCode = currency, .amount = amount};
}

// `relationships` is always present, even when empty; leaving out `territoryId` drops the
// territory relationship entirely, which is how the cases without a territory are built.
Json item(const Json& attributes, const std::optional<std::string>& territoryId,
          const std::optional<std::string>& pointId = std::nullopt, const std::string& type = "subscriptionPrices",
          const std::string& id = "x")
{
    Json relationships = Json::object();
    if (territoryId) {
        relationships["territory"] = Json{{"data", {{"type", "territories"}, {"id", *territoryId}}}};
    }
    if (pointId) {
        relationships["subscriptionPricePoint"]
            = Json{{"data", {{"type", "subscriptionPricePoints"}, {"id", *pointId}}}};
    }
    return Json{{"type", type}, {"id", id}, {"attributes", attributes}, {"relationships", relationships}};
}

Json territory(const std::string& id, const Json& attributes)
{
    return Json{{"type", "territories"}, {"id", id}, {"attributes", attributes}};
}

// Builds an id as URL-safe base64 without padding over a small JSON object holding a territory
// under "c" and a position under "p"; the ladder test resolves prices from these ids alone, with
// no attributes.
std::string subscriptionPriceId(const std::string& territory, int position)
{
    return base64Encode(R"({"c":")" + territory + R"(","p":)" + std::to_string(position) + "}", Base64Alphabet::urlSafe,
                        false);
}

// Plan types are trimmed and upper-cased; only MONTHLY survives, and null, unknown words and
// non-string values all become UPFRONT.
TEST(AppleSubscriptionPriceItems, PlanTypeNormalisation)
{
    struct Case {
        Json value;
        std::string planType;
    };
    const std::vector<Case> cases{{" monthly ", "MONTHLY"}, {"MONTHLY", "MONTHLY"}, {nullptr, "UPFRONT"},
                                  {"UPFRONT", "UPFRONT"},   {"weekly", "UPFRONT"},  {12, "UPFRONT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(normalizedSubscriptionPlanType(c.value), c.planType);
    }
    // Attributes with no `planType` key at all also give UPFRONT.
    EXPECT_EQ(subscriptionPlanType(Json::object()), "UPFRONT");
}

// A territory resolves to ISO3 from an included territory's `countryCode`, or else from the
// relationship id itself. Known alpha-2 codes are converted, case and surrounding spaces are
// ignored, and codes that are not known alpha-2 codes are passed through unchanged.
TEST(AppleSubscriptionPriceItems, TerritoryOfAnItem)
{
    struct Case {
        std::string name;
        std::optional<std::string> territoryId;
        std::optional<Json> included;  // attributes of the included territory
        std::optional<std::string> code;
    };
    const std::vector<Case> cases{
        {"alpha-2 id without a territory object", "GB", std::nullopt, "GBR"},
        {"countryCode DE", "T1", Json{{"countryCode", " de "}}, "DEU"},
        {"countryCode that is no alpha-2 code", "T1", Json{{"countryCode", "XYZ"}}, "XYZ"},
        {"unknown two-letter countryCode", "T1", Json{{"countryCode", "QQ"}}, "QQ"},
        {"territory object without a code uses the id", "fra", Json{{"currency", "EUR"}}, "FRA"},
        {"four-letter id without a territory object", "ABCD", std::nullopt, std::nullopt},
        {"no territory relationship", std::nullopt, std::nullopt, std::nullopt},
        {"unknown two-letter id", "QQ", std::nullopt, "QQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IncludedIndex index;
        // The territory is indexed under "territories/<id>" only when the case supplies both an id
        // and attributes, so the other cases exercise the id-only fallback.
        if (c.included && c.territoryId) {
            index["territories/" + *c.territoryId] = territory(*c.territoryId, *c.included);
        }
        // Items carry empty attributes here, so only the relationship and the index decide the
        // code.
        EXPECT_EQ(extractTerritoryIso3FromItem(item(Json::object(), c.territoryId), index), c.code);
    }
}

TEST(AppleSubscriptionPriceItems, CandidateFromASubscriptionPrice)
{
    // p1 stores its price as text; USA has no currency and JPN a lower-case one, so the cases can
    // show where the currency comes from.
    const IncludedIndex index{
        {"subscriptionPricePoints/p1",
         Json{{"type", "subscriptionPricePoints"}, {"id", "p1"}, {"attributes", {{"customerPrice", "4.99"}}}}},
        {"territories/USA", territory("USA", Json::object())},
        {"territories/JPN", territory("JPN", Json{{"currency", "jpy"}})},
    };
    struct Case {
        std::string name;
        Json item;
        std::optional<SubscriptionPlanPriceCandidate> candidate;
    };
    // The candidate's parsed start once the surrounding spaces in the first case are trimmed.
    const DateTime start = DateTime::utc(2025, 5, 1);
    // Currency is taken from the item, then from the territory, and otherwise defaults to USD,
    // always upper-cased. A start after `kNow` makes the candidate not current, and a missing or
    // unparseable start counts as current. A null `price` falls back to the item's
    // `customerPrice`, but an unreadable one yields no candidate rather than falling back to the
    // point. An item whose point is not in the index and that has no price of its own gives
    // nothing.
    const std::vector<Case> cases{
        {"nothing names a currency: USD", item(Json{{"startDate", " 2025-05-01T00:00:00Z "}}, "USA", "p1"),
         SubscriptionPlanPriceCandidate{.planType = "UPFRONT",
                                        .candidate
                                        = {.price = price("USA", "USD", 4.99), .startDate = start, .isCurrent = true}}},
        {"null price falls through to customerPrice", item(Json{{"price", nullptr}, {"customerPrice", 4.99}}, "USA"),
         SubscriptionPlanPriceCandidate{
             .planType = "UPFRONT",
             .candidate = {.price = price("USA", "USD", 4.99), .startDate = std::nullopt, .isCurrent = true}}},
        {"currency from the territory, future start",
         item(Json{{"startDate", "2030-01-01T00:00:00Z"}, {"planType", "MONTHLY"}}, "JPN", "p1"),
         SubscriptionPlanPriceCandidate{
             .planType = "MONTHLY",
             .candidate
             = {.price = price("JPN", "JPY", 4.99), .startDate = DateTime::utc(2030, 1, 1), .isCurrent = false}}},
        {"an unparseable start counts as absent", item(Json{{"startDate", "soon"}, {"currency", "eur"}}, "USA", "p1"),
         SubscriptionPlanPriceCandidate{
             .planType = "UPFRONT",
             .candidate = {.price = price("USA", "EUR", 4.99), .startDate = std::nullopt, .isCurrent = true}}},
        {"no price", item(Json::object(), "USA", "p2"), std::nullopt},
        {"an unreadable price is not passed over", item(Json{{"price", "n/a"}}, "USA", "p1"), std::nullopt},
        {"no territory", item(Json{{"price", 1}}, std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subscriptionPlanPriceCandidateFromItem(index, c.item, kNow), c.candidate);
    }
}

// A start date that is not text is a type error, not an unparseable date; the message names the
// key and both JSON types.
TEST(AppleSubscriptionPriceItems, TextExpectedButOtherTypeFailsTheRead)
{
    try {
        (void)subscriptionPlanPriceCandidateFromItem({}, item(Json{{"price", 1}, {"startDate", 20250101}}, "USA"),
                                                     kNow);
        FAIL() << "expected a type error";
    } catch (const TypeError& e) {
        EXPECT_EQ(errorText(e), "Expected string for \"startDate\" but found number");
    }
}

TEST(AppleSubscriptionPriceItems, ExtractsPricesFromIncludedResourcesWithLadders)
{
    // Ladders are keyed by alpha-2 code and carry the ISO3 code and currency used for prices
    // decoded from ids.
    const TerritoryLadderMap ladders{
        {"GB",
         TerritoryPriceLadder{.territoryCode = "GBR",
                              .currencyCode = "GBP",
                              .points = {{.id = "a", .customerPrice = 0.99}, {.id = "b", .customerPrice = 1.99}}}},
        {"US",
         TerritoryPriceLadder{.territoryCode = "USA",
                              .currencyCode = "USD",
                              .points = {{.id = "c", .customerPrice = 0.99}, {.id = "d", .customerPrice = 2.99}}}},
    };
    // "gb" matches the GB ladder despite its case, position 7 lies past the end and gives the last
    // point, and -1 gives the first. The FR item has no ladder and MONTHLY as its plan, and
    // neither it nor the plain DEU item appears in the expected result.
    const std::vector<Json> included{
        item(Json::object(), std::nullopt, std::nullopt, "subscriptionPrices", subscriptionPriceId("gb", 7)),
        item(Json::object(), std::nullopt, std::nullopt, "subscriptionPrices", subscriptionPriceId("US", -1)),
        item(Json{{"planType", "MONTHLY"}, {"customerPrice", "0.49"}}, std::nullopt, std::nullopt, "subscriptionPrices",
             subscriptionPriceId("FR", 1)),
        item(Json{{"price", nullptr}, {"customerPrice", 4.99}}, "T-DE", std::nullopt, "subscriptionPrices", "plain"),
        territory("T-DE", Json{{"countryCode", "DEU"}, {"currency", "EUR"}}),
    };
    // The subscription references no prices, so only the included resources are searched.
    const Json data{
        {"type", "subscriptions"}, {"id", "s1"}, {"relationships", {{"prices", {{"data", Json::array()}}}}}};

    EXPECT_EQ(extractPricesFromResource(data, included, ladders, kNow),
              (std::vector{price("GBR", "GBP", 1.99), price("USA", "USD", 0.99)}));
}

TEST(AppleSubscriptionPriceItems, PricePointsAreNeverCurrentPrices)
{
    // Price points are never read as prices, whether they carry a territory or not.
    const std::vector<Json> included{
        item(Json{{"customerPrice", "2.99"}}, "T1", std::nullopt, "inAppPurchasePricePoints", "pp1"),
        item(Json{{"customerPrice", "3.99"}}, std::nullopt, std::nullopt, "inAppPurchasePricePoints", "pp2"),
        territory("T1", Json{{"countryCode", "jpn"}, {"currencyCode", "jpy"}}),
    };
    const Json referenced{
        {"type", "inAppPurchases"},
        {"id", "i1"},
        {"relationships", {{"pricePoints", {{"data", Json::array({{{"type", "territories"}, {"id", "T1"}}})}}}}}};

    // Even when the resource's relationship names the territory, price points contribute nothing.
    EXPECT_EQ(extractPricesFromResource(referenced, included, {}, kNow), std::vector<StorePrice>{});
    // An empty resource with only a territory included yields no prices.
    EXPECT_EQ(extractPricesFromResource(Json::object(), {territory("T1", Json::object())}, {}, kNow),
              std::vector<StorePrice>{});
}

TEST(AppleSubscriptionPriceItems, ReferencedPriceResourcesComeFirst)
{
    const std::vector<Json> included{
        item(Json{{"customerPrice", "1.00"}}, "T1", std::nullopt, "subscriptionPrices", "listed"),
        item(Json{{"customerPrice", "2.00"}}, "T2", std::nullopt, "subscriptionPrices", "unlisted"),
        territory("T1", Json{{"countryCode", "CAN"}}),
        territory("T2", Json{{"countryCode", "MEX"}}),
    };
    // The referenced id has surrounding spaces, yet it still matches "listed"; the expected result
    // holds only that price and not the unlisted one.
    const Json data{{"type", "subscriptions"},
                    {"id", "s1"},
                    {"relationships",
                     {{"prices", {{"data", Json::array({{{"type", "subscriptionPrices"}, {"id", " listed "}}})}}}}}};

    // CAN's territory names no currency, so the default USD applies.
    EXPECT_EQ(extractPricesFromResource(data, included, {}, kNow), std::vector{price("CAN", "USD", 1.0)});
}

TEST(AppleSubscriptionPriceItems, BucketsKeepCurrentAndUpcomingPerPlan)
{
    // Three items for one alpha-2 territory: a past start, a future start, and a MONTHLY item with
    // no start, which counts as current.
    const std::vector<Json> data{
        item(Json{{"customerPrice", "1"}, {"startDate", "2024-01-01"}}, "US"),
        item(Json{{"customerPrice", "2"}, {"startDate", "2031-01-01"}}, "US"),
        item(Json{{"customerPrice", "3"}, {"planType", "MONTHLY"}}, "US"),
    };
    // With an empty index, territories come from relationship ids alone, so "US" becomes USA.
    const SubscriptionPlanPriceBuckets buckets = subscriptionPlanPriceBuckets({}, data, kNow);
    EXPECT_EQ(buckets.current.at("UPFRONT").at("USA").price.amount, 1);
    EXPECT_EQ(buckets.upcoming.at("UPFRONT").at("USA").price.amount, 2);
    EXPECT_EQ(buckets.current.at("MONTHLY").at("USA").price.amount, 3);
    // The canonical list takes only current UPFRONT prices; upcoming and MONTHLY candidates are
    // left out.
    EXPECT_EQ(canonicalSubscriptionPrices(buckets), std::vector{price("USA", "USD", 1)});
}

}  // namespace
}  // namespace ferrolin
