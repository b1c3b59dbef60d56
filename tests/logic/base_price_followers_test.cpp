/*
 * Tests the helpers for App Store prices set from one base territory. They cover which territories
 * follow the base when it is sent, the rows that hold those followers at their current price,
 * whether a reviewed write still matches the store's schedule, and which entities use such a
 * schedule. The shared schedule has a base (USA), two automatic followers (ITA, JPN) and one
 * manual price (CAN). Each test builds its cases from it and compares with expected sets, rows or
 * flags.
 */
#include "logic/base_price_followers.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// The currency defaults to EUR, so only non-euro territories need to pass one.
StorePrice price(std::string territory, double amount, SchedulePriceOrigin origin, std::string currency = "EUR")
{
    return StorePrice{
        .territoryCode = std::move(territory), .currencyCode = std::move(currency), .amount = amount, .origin = origin};
}

// An in-app purchase based in the United States: Italy and Japan follow its price, Canada has a
// manual price of its own.
std::vector<StorePrice> schedule()
{
    return {price("USA", 0.99, SchedulePriceOrigin::base, "USD"), price("ITA", 0.89, SchedulePriceOrigin::automatic),
            price("JPN", 160.0, SchedulePriceOrigin::automatic, "JPY"),
            price("CAN", 1.99, SchedulePriceOrigin::manual, "CAD")};
}

TEST(BasePriceFollowersTest, OnlyANewBasePriceMovesTheTerritoriesThatFollowIt)
{
    struct Case {
        const char* name;
        std::vector<StorePrice> prices;
        std::set<std::string> sent;
        std::set<std::string> moved;
    };
    // A territory moves only when the base territory is among those sent, the territory is
    // automatic, and it is not sent itself. Sent codes may be alpha-2 or lower case and still
    // match the schedule's three-letter codes. With no base-origin price, or with unknown origins,
    // nothing is reported.
    const std::vector<Case> cases{
        {"the base and Italy written: Japan follows the new base", schedule(), {"USA", "ITA"}, {"JPN"}},
        {"alpha-2 and lower case name the same territories", schedule(), {"us", "it"}, {"JPN"}},
        {"the base alone: both followers move", schedule(), {"USA"}, {"ITA", "JPN"}},
        {"no base price written: nothing moves", schedule(), {"ITA", "CAN"}, {}},
        {"a manual price stays where it is", schedule(), {"USA", "ITA", "JPN"}, {}},
        {"prices without an origin (another product) name no base",
         {price("USA", 0.99, SchedulePriceOrigin::unknown), price("ITA", 0.89, SchedulePriceOrigin::unknown)},
         {"USA"},
         {}},
        {"a base not read: no territory is known to follow it",
         {price("USA", 0.99, SchedulePriceOrigin::manual), price("ITA", 0.89, SchedulePriceOrigin::automatic)},
         {"USA"},
         {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(territoriesMovedWithTheBase(test.prices, test.sent), test.moved) << test.name;
    }
}

TEST(BasePriceFollowersTest, HoldRowsSendEachFollowerAtItsPriceAsUnchanged)
{
    // A base row raising USA to 1.49. Only its new price point matters for whether followers are
    // held.
    const TerritoryPricing base{.countryCode = "US",
                                .iso3Code = "USA",
                                .currencyCode = "USD",
                                .newPricePoint = ApplePricePoint{.id = "usa-149", .customerPrice = 1.49}};
    const std::map<std::string, ApplePricePoint> points{
        {"ITA", ApplePricePoint{.id = "ita-089", .customerPrice = 0.89}}};

    // Only automatic followers get hold rows. Manual CAN gets none, and the USA base is not
    // repeated.
    const std::vector<TerritoryPricing> held = basePriceHoldRows(schedule(), {base}, points);

    ASSERT_EQ(held.size(), 2U);
    // Italy at its ladder point, Japan (no point given) at a point made of its store price.
    EXPECT_EQ(held[0].iso3Code, "ITA");
    EXPECT_EQ(held[0].countryCode, "IT");
    EXPECT_EQ(held[0].currencyCode, "EUR");
    EXPECT_EQ(held[0].newPricePoint, points.at("ITA"));
    EXPECT_EQ(held[0].oldPricePoint, points.at("ITA"));
    EXPECT_EQ(held[0].status, PricingStatus::unchanged);
    EXPECT_EQ(held[1].iso3Code, "JPN");
    // With no ladder point given, the point is built from the store amount: the id is "store_"
    // plus the amount, and the price is the amount itself.
    EXPECT_EQ(held[1].newPricePoint, (ApplePricePoint{.id = "store_160.0", .customerPrice = 160.0}));
    EXPECT_EQ(held[1].oldPricePoint, held[1].newPricePoint);

    // A base row without a new price sends nothing, so nothing follows it.
    TerritoryPricing unsent = base;
    unsent.newPricePoint = std::nullopt;
    // A base row with no new price means nothing is sent for the base.
    EXPECT_TRUE(basePriceHoldRows(schedule(), {unsent}, points).empty());
}

// A write reviewed against the schedule sends the base and holds each follower. Just before it is
// sent, the store's schedule decides whether it still does what the review showed.
TEST(BasePriceFollowersTest, AScheduleChangedSinceTheReviewNoLongerHasItsFollowers)
{
    // Builds a sent row with old and new points. Held followers have equal prices and the
    // unchanged status.
    const auto sent = [](std::string iso3, double from, double to, PricingStatus status) {
        return TerritoryPricing{.iso3Code = std::move(iso3),
                                .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = from},
                                .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = to},
                                .status = status};
    };
    const TerritoryPricing base = sent("USA", 0.99, 1.49, PricingStatus::pending);
    const TerritoryPricing italy = sent("ITA", 0.89, 0.89, PricingStatus::unchanged);
    const TerritoryPricing japan = sent("JPN", 160, 160, PricingStatus::unchanged);
    const auto now = [](SchedulePriceOrigin japanOrigin, SchedulePriceOrigin canadaOrigin) {
        return std::vector<StorePrice>{
            price("USA", 0.99, SchedulePriceOrigin::base, "USD"), price("ITA", 0.89, SchedulePriceOrigin::automatic),
            price("JPN", 160.0, japanOrigin, "JPY"), price("CAN", 1.99, canadaOrigin, "CAD")};
    };
    constexpr SchedulePriceOrigin automatic = SchedulePriceOrigin::automatic;
    constexpr SchedulePriceOrigin manual = SchedulePriceOrigin::manual;
    struct Case {
        const char* name;
        std::vector<StorePrice> schedule;
        std::vector<TerritoryPricing> rows;
        bool asReviewed;
    };
    // Going by these cases, the result is false when an automatic follower of a raised base is
    // missing from the rows, or when a held row names a territory that is now manual or absent
    // from the schedule. With no new base price among the rows, there are no followers to check,
    // so it is true.
    const std::vector<Case> cases{
        {"unchanged: every follower held", now(automatic, manual), {base, italy, japan}, true},
        {"a follower not held would move", now(automatic, manual), {base, italy}, false},
        {"a follower given a manual price since would be overwritten",
         now(manual, manual),
         {base, italy, japan},
         false},
        {"a manual price removed since: that territory would move",
         now(automatic, automatic),
         {base, italy, japan},
         false},
        {"a held territory no longer in the schedule",
         schedule(),
         {base, italy, japan, sent("FRA", 1.09, 1.09, PricingStatus::unchanged)},
         false},
        {"no new base price: nothing follows it",
         now(automatic, automatic),
         {sent("ITA", 0.89, 0.99, PricingStatus::pending)},
         true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(followersAsReviewed(test.schedule, test.rows), test.asReviewed) << test.name;
    }
}

TEST(BasePriceFollowersTest, OnlyAppStoreInAppPurchasesArePricedByABaseSchedule)
{
    // Builds an entity with only its platform and type set.
    const auto entity = [](StorePlatform platform, EntityType type) {
        PricingEntity value;
        value.platform = platform;
        value.type = type;
        return value;
    };
    // Apple in-app purchases and non-renewing subscriptions use a base schedule. An Apple
    // subscription and a Google in-app purchase do not.
    EXPECT_TRUE(pricedByBaseSchedule(entity(StorePlatform::apple, EntityType::inAppPurchase)));
    EXPECT_TRUE(pricedByBaseSchedule(entity(StorePlatform::apple, EntityType::nonRenewingSubscription)));
    EXPECT_FALSE(pricedByBaseSchedule(entity(StorePlatform::apple, EntityType::subscription)));
    EXPECT_FALSE(pricedByBaseSchedule(entity(StorePlatform::google, EntityType::inAppPurchase)));
}

}  // namespace
}  // namespace ferrolin
