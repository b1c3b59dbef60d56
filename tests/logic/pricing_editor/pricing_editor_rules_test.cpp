/*
 * Tests the pure rules behind the pricing editor: finding the edited entity in a catalogue,
 * turning a base country into an alpha-3 key, choosing or repairing the base price point on a
 * ladder, deciding which page to show, moving the step indicator, naming a price-update operation
 * and building flag emoji. Two helpers build the inputs; ladder names each point "p" plus its
 * index, so an expected point can be written by its position. Most tests are tables of cases that
 * keep each input beside its expected result.
 */
#include "logic/pricing_editor/pricing_editor_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/flag_emoji.h"

namespace ferrolin {
namespace {

// Sets only id and connection; every other field keeps its default, which for the platform yields
// the "apple" operation id checked further down.
PricingEntity entity(std::string id, std::optional<std::string> connection)
{
    PricingEntity value;
    value.id = std::move(id);
    value.connectionId = std::move(connection);
    return value;
}

std::vector<ApplePricePoint> ladder(const std::vector<double>& prices)
{
    std::vector<ApplePricePoint> points;
    for (const double price : prices) {
        // The id is taken from points.size() before the push, so ladder({0.99, 4.99, 9.99}) yields
        // p0, p1 and p2 in the order the prices are given.
        points.push_back({.id = "p" + std::to_string(points.size()), .customerPrice = price});
    }
    return points;
}

TEST(PricingEditorRules, FindsTheEntityByIdAndTrimmedConnection)
{
    // Id e1 appears on two connections so that only the connection can tell them apart; e2 has
    // none.
    const std::vector<PricingEntity> catalogue{entity("e1", "c1"), entity("e2", std::nullopt), entity("e1", "c3")};
    struct Case {
        std::string entityId;
        std::string connectionId;
        const PricingEntity* expected;
    };
    const std::vector<Case> cases{
        {"e1", "", &catalogue[0]},      // no connection: the first entry with the id
        {"e1", "  ", &catalogue[0]},    // blank means any connection
        {"e1", " c3 ", &catalogue[2]},  // trimmed before the comparison
        {"e1", "c2", nullptr},          // the id on another connection is not this product
        {"e2", "c1", nullptr},          // an entry without connection never matches a given one
        {"e9", "", nullptr},
    };
    for (const Case& c : cases) {
        // Pointers are compared, so the test requires the very catalogue element back, not an
        // equal copy.
        EXPECT_EQ(findEditorEntity(catalogue, c.entityId, c.connectionId), c.expected)
            << c.entityId << " on '" << c.connectionId << "'";
    }
}

TEST(PricingEditorRules, BaseCountryBecomesAnAlpha3Key)
{
    // Alpha-2 codes are mapped, blanks trimmed and case raised; alpha-3 codes pass through, and an
    // unknown code such as "XX" comes back as given.
    EXPECT_EQ(editorBaseIso3("US"), "USA");
    EXPECT_EQ(editorBaseIso3(" de "), "DEU");
    EXPECT_EQ(editorBaseIso3("fra"), "FRA");
    EXPECT_EQ(editorBaseIso3("XX"), "XX");
}

TEST(PricingEditorRules, EffectiveBasePointPrefersOptionsThenUsPriceThenCheapest)
{
    // An option id on the ladder wins; a foreign id falls back to the point near the US price:
    // 4.994 is 0.004 from 4.99 and picks p1, 4.996 is 0.006 away and drops to the cheapest, p0.
    const std::vector<ApplePricePoint> base = ladder({0.99, 4.99, 9.99});
    EXPECT_EQ(effectiveBasePricePointId(base, "p2", 4.99), "p2");
    EXPECT_EQ(effectiveBasePricePointId(base, "foreign", 4.994), "p1");
    EXPECT_EQ(effectiveBasePricePointId(base, "foreign", 4.996), "p0");
    EXPECT_EQ(effectiveBasePricePointId(base, "", std::nullopt), "p0");
    // An empty ladder gives no point even when an id and a US price are given.
    EXPECT_EQ(effectiveBasePricePointId({}, "p1", 4.99), std::nullopt);
}

TEST(PricingEditorRules, AutomaticBasePointFollowsTheUsPriceThenTheBaseCountry)
{
    const std::vector<ApplePricePoint> base = ladder({0.99, 4.99, 5.49});
    // App Store prices are keyed by alpha-3 codes; the Google list uses the alpha-2 "DE".
    const std::vector<StorePrice> apple{{"USA", "USD", 4.994}, {"DEU", "EUR", 5.49}};
    const std::vector<StorePrice> appleFarUs{{"USA", "USD", 4.996}, {"DEU", "EUR", 5.49}};
    const std::vector<StorePrice> google{{"DE", "EUR", 5.49}};

    EXPECT_EQ(automaticBasePricePoint(apple, StorePlatform::apple, base, "DEU", false)->id, "p1");
    // 0.006 away from the US price: the base country's own price is tried next.
    EXPECT_EQ(automaticBasePricePoint(appleFarUs, StorePlatform::apple, base, "DEU", false)->id, "p2");
    // Google regions are alpha-2 and map to the base key.
    EXPECT_EQ(automaticBasePricePoint(google, StorePlatform::google, base, "DEU", false)->id, "p2");
    // Nothing once the user picked a point, without prices, or without a ladder.
    EXPECT_FALSE(automaticBasePricePoint(apple, StorePlatform::apple, base, "DEU", true));
    EXPECT_FALSE(automaticBasePricePoint({}, StorePlatform::apple, base, "DEU", false));
    EXPECT_FALSE(automaticBasePricePoint(apple, StorePlatform::apple, {}, "DEU", false));
    // The US price is too far from every point and France has no price in the list, so no fallback
    // is left.
    EXPECT_FALSE(automaticBasePricePoint(appleFarUs, StorePlatform::apple, base, "FRA", false));
}

TEST(PricingEditorRules, ForeignBasePointIsRepairedOnlyWithALadder)
{
    const std::vector<ApplePricePoint> base = ladder({0.99, 4.99});
    // A point id missing from the ladder, or empty, is replaced by the given id; one already on
    // the ladder needs no repair and yields nullopt.
    EXPECT_EQ(repairedBasePricePointId(base, "other-product", std::string("p1")), "p1");
    EXPECT_EQ(repairedBasePricePointId(base, "", std::string("p0")), "p0");
    EXPECT_EQ(repairedBasePricePointId(base, "p0", std::string("p1")), std::nullopt);
    EXPECT_EQ(repairedBasePricePointId({}, "other-product", std::string("p1")), std::nullopt);
}

TEST(PricingEditorRules, PageStateIsDecidedInOrder)
{
    using Page = PricingEditorPage;
    struct Case {
        PricingEditorPageInputs inputs;
        Page page;
    };
    // The rules apply in order: loading wins even over a failure, a failure wins over a found
    // entity, a missing entity wins over loaded ladders, and the editor shows only once ladders
    // and store prices are both in. Fields not named keep their defaults.
    const std::vector<Case> cases{
        {{.catalogueLoading = true, .catalogueFailed = true}, Page::loading},
        {{.catalogueFailed = true, .entityFound = true}, Page::catalogueFailed},
        {{.entityFound = false, .laddersLoaded = true}, Page::productNotFound},
        {{.entityFound = true, .laddersLoaded = false}, Page::loading},
        {{.entityFound = true, .laddersLoaded = true, .storePricesLoading = true}, Page::loading},
        {{.entityFound = true, .laddersLoaded = true}, Page::editor},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(decidePricingEditorPage(cases[i].inputs), cases[i].page) << "case " << i;
    }
}

TEST(PricingEditorRules, StepsMoveOnlyOnTheirEvents)
{
    using Event = PricingEditorStepEvent;
    // Forward moves need their own event from the step just before: correctPrices 0 to 1,
    // reviewStarted 1 to 2, reviewConfirmed 2 to 3.
    EXPECT_EQ(nextPricingEditorStep(0, Event::correctPrices, false), 1);
    EXPECT_EQ(nextPricingEditorStep(1, Event::reviewStarted, false), 2);
    EXPECT_EQ(nextPricingEditorStep(2, Event::reviewConfirmed, false), 3);
    // contentChanged sends steps 2 and 3 back to 1 even with the last flag set, leaves 1 where it
    // is and never lifts 0.
    EXPECT_EQ(nextPricingEditorStep(3, Event::contentChanged, false), 1);
    EXPECT_EQ(nextPricingEditorStep(2, Event::contentChanged, true), 1);
    EXPECT_EQ(nextPricingEditorStep(1, Event::contentChanged, false), 1);
    EXPECT_EQ(nextPricingEditorStep(0, Event::contentChanged, false), 0);
    // Introductory-offer actions leave the indicator where it is.
    EXPECT_EQ(nextPricingEditorStep(0, Event::correctPrices, true), 0);
    EXPECT_EQ(nextPricingEditorStep(1, Event::reviewStarted, true), 1);
}

TEST(PricingEditorRules, PriceUpdateOperationIdNamesThePlatformAndTheEntity)
{
    PricingEntity apple = entity("com.acme|subscription|6450002", "c1");
    PricingEntity google = apple;
    google.platform = StorePlatform::google;
    // The id is "price_update_", the platform's name, an underscore and the entity id unchanged,
    // separators included.
    EXPECT_EQ(priceUpdateOperationId(apple), "price_update_apple_com.acme|subscription|6450002");
    EXPECT_EQ(priceUpdateOperationId(google), "price_update_google_com.acme|subscription|6450002");
}

TEST(PricingEditorRules, FlagEmojiOfTwoLetterCodesOnly)
{
    // Codes are trimmed and any case is accepted; a three-letter code and an empty one both give
    // the same fallback string.
    EXPECT_EQ(flagEmoji("fr"), "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    EXPECT_EQ(flagEmoji(" US "), "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8");
    const std::string whiteFlag = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F";
    EXPECT_EQ(flagEmoji("FRA"), whiteFlag);
    EXPECT_EQ(flagEmoji(""), whiteFlag);
}

}  // namespace
}  // namespace ferrolin
