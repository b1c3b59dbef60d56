/*
 * Tests the pure product helpers of the Google Play client: choosing a one-time product's purchase
 * option, and turning Google's product JSON into subscription and one-time product values. The
 * choice tests use hand-built GooglePurchaseOption values. The reader tests build JSON with the
 * fake resource helpers, then check the price amounts read and which exception type a malformed
 * member raises.
 */
#include "services/google/google_play_products.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/google_play_resources.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

using namespace google_resources;

// Builds an option that is either a buy option, carrying its legacy-compatible flag, or a rent
// option, never both. The choice cases need no regional configs, so those stay empty.
GooglePurchaseOption option(const std::string& id, std::optional<std::string> state, bool buy, bool legacy = false)
{
    return GooglePurchaseOption{.purchaseOptionId = id,
                                .state = std::move(state),
                                .buyOption
                                = buy ? std::optional(GoogleBuyOption{.legacyCompatible = legacy}) : std::nullopt,
                                .hasRentOption = !buy,
                                .regionalConfigs = {}};
}

TEST(GooglePurchaseOptionChoice, PrefersActiveLegacyCompatibleBuyOptions)
{
    struct Case {
        std::string name;
        std::vector<GooglePurchaseOption> options;
        std::string chosen;
    };
    // Read across the cases, the choice prefers an ACTIVE legacy-compatible buy, then an ACTIVE
    // buy, then an ACTIVE rent, whatever the list order. A lowercase "active" and a missing state
    // both count as not active, and in that last case the first option is the one returned.
    const std::vector<Case> cases{
        {"legacy-compatible buy beats an earlier buy",
         {option("a", "ACTIVE", true), option("b", "ACTIVE", true, true)},
         "b"},
        {"an inactive legacy option does not count",
         {option("a", "INACTIVE", true, true), option("b", "ACTIVE", true)},
         "b"},
        {"an active buy beats an earlier active rent",
         {option("a", "ACTIVE", false), option("b", "ACTIVE", true)},
         "b"},
        {"an active rent beats an earlier draft buy", {option("a", "DRAFT", true), option("b", "ACTIVE", false)}, "b"},
        {"the state must be exactly ACTIVE", {option("a", "active", true, true), option("b", std::nullopt, true)}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent id and a blank id must give the same pick, so a blank id is treated as no
        // request.
        EXPECT_EQ(selectPurchaseOption("coins", std::nullopt, c.options).purchaseOptionId, c.chosen);
        EXPECT_EQ(selectPurchaseOption("coins", "  ", c.options).purchaseOptionId, c.chosen);
    }
}

TEST(GooglePurchaseOptionChoice, ARequestedIdMustExist)
{
    // The requested option "opt" is a DRAFT rent, while an ACTIVE legacy buy also exists, so an
    // explicit id overrides the ranking.
    const std::vector<GooglePurchaseOption> options{option("a", "ACTIVE", true, true), option("opt", "DRAFT", false)};

    // Comparing addresses shows that the function returns a reference into the given vector, not a
    // copy. It also shows that " opt " is trimmed before matching.
    EXPECT_EQ(&selectPurchaseOption("coins", " opt ", options), &options[1]);
    // An id that matches nothing throws instead of falling back to the ranking. An empty list
    // throws its own message even without a requested id.
    EXPECT_EQ(test::thrownText([&] { (void)selectPurchaseOption("coins", "gone", options); }),
              "Bad state: Purchase option gone was not found for product coins.");
    EXPECT_EQ(test::thrownText([&] { (void)selectPurchaseOption("coins", std::nullopt, {}); }),
              "Bad state: No purchase options were found for product coins.");
}

TEST(GoogleProductReaders, MoneyReadsUnitsAndNanos)
{
    struct Case {
        Json money;
        double amount;
    };
    // An amount is units plus nanos over 10^9, so "4" with 500000000 gives 4.5. Units may be text
    // or a number, a missing part reads as zero, and negative parts add: -1 + -0.25 = -1.25.
    for (const Case& c : std::vector<Case>{
             {Json{{"currencyCode", "USD"}, {"units", "4"}, {"nanos", 500000000}}, 4.5},
             {Json{{"currencyCode", "USD"}, {"nanos", 990000000}}, 0.99},
             {Json{{"currencyCode", "JPY"}, {"units", "800"}}, 800.0},
             {Json{{"currencyCode", "JPY"}, {"units", 800}}, 800.0},
             {Json{{"currencyCode", "USD"}}, 0.0},
             {Json{{"currencyCode", "USD"}, {"units", "-1"}, {"nanos", -250000000}}, -1.25},
         }) {
        SCOPED_TRACE(c.money.dump());
        // Each money value is wrapped in a minimal subscription with one base plan and one US
        // config, so only the price reading varies between cases.
        const GoogleSubscription read = googleSubscriptionFromJson(Json{
            {"productId", "p"},
            {"basePlans",
             Json::array({Json{{"basePlanId", "m"},
                               {"regionalConfigs", Json::array({Json{{"regionCode", "US"}, {"price", c.money}}})}}})}});
        EXPECT_DOUBLE_EQ(read.basePlans.at(0).regionalConfigs.at(0).price->amount(), c.amount);
    }
}

TEST(GoogleProductReaders, NullsWhereObjectsMustBeAreTheirOwnFailure)
{
    struct Case {
        std::string name;
        Json product;
        bool nullValue;
    };
    // Each product puts null or a wrong type in a different nested place: an option entry, a
    // regional price, a buyOption, the listings list, and a string where a listing object belongs.
    Json nullOption = oneTimeProduct("pkg", "p", "P");
    nullOption["purchaseOptions"] = Json::array({Json(nullptr)});
    Json nullPrice = oneTimeProduct("pkg", "p", "P", {purchaseOption("o", OptionKind::buy, "ACTIVE")});
    nullPrice["purchaseOptions"][0]["regionalPricingAndAvailabilityConfigs"]
        = Json::array({Json{{"regionCode", "US"}, {"price", nullptr}}});
    Json nullBuyOption = oneTimeProduct("pkg", "p", "P", {Json{{"purchaseOptionId", "o"}, {"buyOption", nullptr}}});
    Json nullList = oneTimeProduct("pkg", "p", "P");
    nullList["listings"] = nullptr;
    Json wrongType = oneTimeProduct("pkg", "p", "P");
    wrongType["listings"] = Json::array({"title"});
    Json nullText = oneTimeProduct("pkg", "p", "P");
    nullText["productId"] = nullptr;
    const std::vector<Case> cases{
        {"null option", nullOption, true},        {"null price", nullPrice, true},
        {"null buy option", nullBuyOption, true}, {"null list", nullList, true},
        {"text for an object", wrongType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null where an object or list is required must raise GoogleNullValueError, and a wrong
        // type must raise TypeError. A read that does not throw is reported as a failure, and any
        // other exception escapes and fails the test.
        try {
            (void)googleOneTimeProductsPageFromJson(Json{{"oneTimeProducts", Json::array({c.product})}});
            ADD_FAILURE() << "read";
        } catch (const GoogleNullValueError&) {
            EXPECT_TRUE(c.nullValue);
        } catch (const TypeError&) {
            EXPECT_FALSE(c.nullValue);
        }
    }
    EXPECT_EQ(googleOneTimeProductFromJson(nullText).productId, "");  // a null text reads as absent
}

}  // namespace
}  // namespace ferrolin
