/*
 * Tests reading subscription plan availability items in JSON:API shape into plans, each with a
 * plan type and a set of alpha-3 territories. It also tests the snapshot's lookups of territories
 * by plan type, including when the fallback set applies.
 */
#include "logic/subscription_plan_availability_snapshot.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/json.h"

namespace ferrolin {
namespace {

using Territories = std::set<std::string>;

// Builds one availability item with its territory ids under
// `relationships.availableTerritories.data`.
Json availability(const std::string& id, const Json& planType, const Json& territoryIds)
{
    Json data = Json::array();
    for (const Json& territoryId : territoryIds) {
        data.push_back(Json{{"type", "territories"}, {"id", territoryId}});
    }
    return Json{{"type", "subscriptionPlanAvailabilities"},
                {"id", id},
                {"attributes", Json{{"planType", planType}}},
                {"relationships", Json{{"availableTerritories", Json{{"data", data}}}}}};
}

TEST(SubscriptionPlanAvailabilitySnapshot, ParsesPlansWithAlpha3TerritoriesSortedByPlanType)
{
    const std::vector<Json> items{
        availability("a1", "UPFRONT", Json::array({"us", " GB ", "QQ", "FRA"})),
        availability(" ", "MONTHLY", Json::array({"US"})),
        availability("a2", " monthly ", Json::array()),
        availability("a3", nullptr, Json::array({"DE"})),
    };
    // Trace: a1's territories become USA, GBR and FRA, while QQ has no alpha-3 form and stays as
    // given. The item with a blank id yields no plan. a2's type is trimmed and upper-cased, and
    // because its own list is empty, the gathered set for "a2" fills it, with jp becoming JPN.
    // a3's null type reads as UPFRONT. MONTHLY sorts first.
    const std::map<std::string, Territories> gathered{{"a2", {"jp", "ITA"}}};
    EXPECT_EQ(parseSubscriptionPlanAvailabilities(items, gathered),
              (std::vector<AppleSubscriptionPlanAvailability>{
                  {.planType = "MONTHLY", .territories = {"ITA", "JPN"}},
                  {.planType = "UPFRONT", .territories = {"FRA", "GBR", "QQ", "USA"}},
                  {.planType = "UPFRONT", .territories = {"DEU"}},
              }));
}

TEST(SubscriptionPlanAvailabilitySnapshot, RelationshipWithoutAListGivesNoTerritories)
{
    // A missing relationship, or data that is an object rather than a list, gives an empty set.
    // Empty ids are dropped and "ca" becomes CAN.
    EXPECT_EQ(territoryIdsFromRelationship(Json{{"id", "a"}}), Territories{});
    EXPECT_EQ(territoryIdsFromRelationship(Json::parse(R"({"relationships":{"availableTerritories":{"data":{}}}})")),
              Territories{});
    EXPECT_EQ(territoryIdsFromRelationship(availability("a", "UPFRONT", Json::array({"ca", "", "MEX"}))),
              (Territories{"CAN", "MEX"}));
}

TEST(SubscriptionPlanAvailabilitySnapshot, TerritoriesForPricingFallBackOnlyWithoutPlans)
{
    const Territories fallback{"USA", "GBR"};
    const SubscriptionPlanAvailabilitySnapshot monthlyOnly{.plans = {{.planType = "MONTHLY", .territories = {"DEU"}}}};
    const SubscriptionPlanAvailabilitySnapshot twoUpfront{
        .plans = {{.planType = "UPFRONT", .territories = {"FRA"}}, {.planType = "UPFRONT", .territories = {"ITA"}}}};
    const SubscriptionPlanAvailabilitySnapshot empty;

    EXPECT_TRUE(monthlyOnly.hasPlans());
    EXPECT_FALSE(empty.hasPlans());
    // The fallback applies only when there are no plans at all, so a snapshot with only MONTHLY
    // gives nothing for UPFRONT. Types match ignoring case and padding. With two UPFRONT plans,
    // `territoriesFor` returns the first plan's territories.
    EXPECT_EQ(monthlyOnly.territoriesForPricing("UPFRONT", fallback), Territories{});
    EXPECT_EQ(monthlyOnly.territoriesForPricing(" monthly ", fallback), Territories{"DEU"});
    EXPECT_EQ(empty.territoriesForPricing("UPFRONT", fallback), fallback);
    EXPECT_EQ(twoUpfront.territoriesFor("upfront"), Territories{"FRA"});
    EXPECT_EQ(twoUpfront.plans.size(), 2u);
    EXPECT_EQ(empty.territoriesFor("UPFRONT"), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
