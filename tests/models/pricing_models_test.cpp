/*
 * Tests the core pricing models: the enum name tables and their parsers, and the JSON writers and
 * readers for entities, territories, PPP index entries, options and computations. It also covers
 * the PriceMap container, PricingEntity::appId and the text forms. Readers are checked by round
 * trips through compact text and by tables of malformed input whose exact error text is compared.
 * Writers are checked against exact compact JSON, which fixes key order to field declaration order
 * and writes each unset optional as null.
 */
#include "models/pricing_models.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/json.h"
#include "models/pricing_models_json.h"

namespace ferrolin {
namespace {

using test::expectNamesRoundTrip;
using test::thrownText;

TEST(CoreEnums, NamesRoundTripInDeclarationOrder)
{
    // Each name table must round-trip through its parser.
    expectNamesRoundTrip(kStorePlatformNames, storePlatformFromName);
    expectNamesRoundTrip(kEntityTypeNames, entityTypeFromName);
    expectNamesRoundTrip(kPricingStatusNames, pricingStatusFromName);
    // inAppPurchase is pinned as the last entry of the EntityType table.
    EXPECT_EQ(kEntityTypeNames.back().first, EntityType::inAppPurchase);
    EXPECT_EQ(describe(PricingStatus::needsMapping), "PricingStatus.needsMapping");
}

TEST(CoreEnums, UnknownOrMiscasedNameFails)
{
    // Name lookup is exact: a different word, different capitals or an empty name all throw a
    // FormatException that names the enum type and quotes the input.
    EXPECT_EQ(thrownText([] { (void)entityTypeFromName("app"); }), "FormatException: Unknown EntityType name \"app\"");
    EXPECT_EQ(thrownText([] { (void)storePlatformFromName("Apple"); }),
              "FormatException: Unknown StorePlatform name \"Apple\"");
    EXPECT_EQ(thrownText([] { (void)pricingStatusFromName(""); }), "FormatException: Unknown PricingStatus name \"\"");
}

TEST(PricingEntityJson, RoundTripsMinimalAndFullEntities)
{
    const PricingEntity minimal{
        .id = "com.x|appPrice|1", .name = "X", .type = EntityType::appPrice, .platform = StorePlatform::apple};
    const PricingEntity full{
        .id = "com.y|subscription|monthly|p1m",
        .name = "Monthly",
        .type = EntityType::subscription,
        .platform = StorePlatform::google,
        .baseLadder = {{.id = "a", .customerPrice = 0.99}, {.id = "b", .customerPrice = 10}},
        .historicalPrices = std::map<std::string, double>{{"USA", 9.99}, {"DEU", 10.0}},
        .storeProductId = "monthly",
        .storeResourceId = "",
        .basePlanId = "p1m",
        .purchaseOptionId = "opt",
        .purchaseOptionType = "buy",
        .purchaseOptionState = "active",
        .isFreeApp = false,
        .connectionId = "c-1",
        .connectionLabel = "Main",
    };
    // Each entity goes to text and is parsed back, so the reader sees freshly parsed JSON rather
    // than the writer's own Json value.
    for (const auto& entity : {minimal, full}) {
        SCOPED_TRACE(entity.id);
        const Json written = pricingEntityToJson(entity);
        EXPECT_EQ(pricingEntityFromJson(parseJson(compactText(written))), entity);
    }
    // A minimal entity still writes every key: the empty ladder as [] and each unset optional as
    // null, in field order.
    EXPECT_EQ(compactText(pricingEntityToJson(minimal)),
              R"({"id":"com.x|appPrice|1","name":"X","type":"appPrice","platform":"apple",)"
              R"("baseLadder":[],"historicalPrices":null,"storeProductId":null,)"
              R"("storeResourceId":null,"basePlanId":null,"purchaseOptionId":null,)"
              R"("purchaseOptionType":null,"purchaseOptionState":null,"isFreeApp":null,)"
              R"("connectionId":null,"connectionLabel":null})");
}

// The current prices keep what a std::map keeps: code order, the first of a repeated code.
TEST(PriceMap, HoldsWhatAStdMapHolds)
{
    // The list repeats USA and includes an empty code, so emplace must report the same
    // inserted-or-not result as std::map and keep 9.99 for USA.
    const std::vector<std::pair<std::string, double>> added{{"USA", 9.99}, {"DEU", 10.0}, {"US", 1.0},
                                                            {"USA", 4.99}, {"AAA", 0.5},  {"", 2.0}};
    PriceMap prices;
    std::map<std::string, double> expected;
    for (const auto& [code, price] : added) {
        EXPECT_EQ(prices.emplace(code, price).second, expected.emplace(code, price).second) << code;
    }
    // operator[] on a missing code starts it at 0.0, so FRA ends at 1.5, just as it does in the
    // std::map.
    prices["FRA"] += 1.5;
    expected["FRA"] += 1.5;
    // A PriceMap compares equal to a std::map with the same pairs, converts to one through toMap,
    // and can be built from one.
    EXPECT_EQ(prices, expected);
    EXPECT_EQ(prices.toMap(), expected);
    EXPECT_EQ(PriceMap(expected), prices);
    EXPECT_EQ(prices.find("USA")->second, 9.99);
    EXPECT_EQ(prices.find("GBR"), prices.end());
    // Equality compares prices as well as codes: USA at 1.0 differs from USA at 2.0.
    EXPECT_FALSE(PriceMap({{"USA", 1.0}}) == (std::map<std::string, double>{{"USA", 2.0}}));
}

TEST(PricingEntity, AppIdIsTheIdUpToItsFirstBar)
{
    struct Case {
        const char* id;
        const char* appId;
    };
    // The app id is everything before the first bar, or the whole id when there is no bar. A
    // leading bar gives an empty app id, and a trailing bar is dropped.
    for (const Case& c :
         {Case{"com.example.app|premium|monthly", "com.example.app"}, Case{"1234567890|iap", "1234567890"},
          Case{"1234567890", "1234567890"}, Case{"|orphan", ""}, Case{"", ""},
          // A Google Play subscription's id names its base plan too; the app is still the first part.
          Case{"com.example.app|subscription|pro|monthly-base", "com.example.app"},
          Case{"com.example.app|", "com.example.app"}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PricingEntity{.id = c.id}.appId(), c.appId);
    }
}

TEST(PricingEntityJson, RejectsInvalidObjects)
{
    struct Case {
        std::string json;
        std::string error;
    };
    // An empty ladder satisfies the required baseLadder key, so most cases fail only on the key
    // they change.
    const std::string ladder = R"("baseLadder":[])";
    // The cases cover missing required keys, an unknown enum name, a wrongly typed id, and
    // mistyped values nested in the ladder or the price map, where the inner key is the one named.
    const std::vector<Case> cases{
        {R"({"id":"e","name":"n","type":"appPrice",)" + ladder + "}",
         "FormatException: Missing required key \"platform\""},
        {R"({"id":"e","name":"n","type":"app","platform":"apple",)" + ladder + "}",
         "FormatException: Unknown EntityType name \"app\""},
        {R"({"id":"e","name":"n","type":"appPrice","platform":"apple"})",
         "FormatException: Missing required key \"baseLadder\""},
        {R"({"id":7,"name":"n","type":"appPrice","platform":"apple",)" + ladder + "}",
         "Expected string for \"id\" but found number"},
        {R"({"id":"e","name":"n","type":"appPrice","platform":"apple","baseLadder":[{"id":"p"}]})",
         "FormatException: Missing required key \"customerPrice\""},
        {R"({"id":"e","name":"n","type":"appPrice","platform":"apple",)" + ladder
             + R"(,"historicalPrices":{"USA":"9.99"}})",
         "Expected number for \"USA\" but found string"},
        {R"({"id":"e","name":"n","type":"appPrice","platform":"apple",)" + ladder + R"(,"isFreeApp":"yes"})",
         "Expected boolean for \"isFreeApp\" but found string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(thrownText([&] { (void)pricingEntityFromJson(parseJson(c.json)); }), c.error);
    }
}

TEST(AppleTerritoryJson, AbsentOrNullNameAndPointsReadAsEmpty)
{
    const AppleTerritory expected{.countryCode = "DEU", .countryName = "", .currencyCode = "EUR"};
    // A missing name and missing points read the same as explicit nulls: an empty string and an
    // empty list.
    for (const std::string json : {R"({"countryCode":"DEU","currencyCode":"EUR"})",
                                   R"({"countryCode":"DEU","countryName":null,"currencyCode":"EUR","points":null})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(appleTerritoryFromJson(parseJson(json)), expected);
    }
    const AppleTerritory full{.countryCode = "JPN",
                              .countryName = "Japan",
                              .currencyCode = "JPY",
                              .points = {{.id = "j1", .customerPrice = 160}}};
    // Points are written as an array of objects, and 160 is written as 160.0.
    EXPECT_EQ(compactText(appleTerritoryToJson(full)),
              R"({"countryCode":"JPN","countryName":"Japan","currencyCode":"JPY",)"
              R"("points":[{"id":"j1","customerPrice":160.0}]})");
    EXPECT_EQ(appleTerritoryFromJson(appleTerritoryToJson(full)), full);
}

TEST(PppIndexEntryJson, YearAcceptsAnyNumberAndTruncates)
{
    struct Case {
        std::string json;
        int year;
    };
    // The year is read from any JSON number with its fraction dropped, so 2023.9 gives 2023.
    for (const auto& c : {Case{R"({"ppp":1.5,"year":2024})", 2024}, Case{R"({"ppp":1.5,"year":2024.0})", 2024},
                          Case{R"({"ppp":1.5,"year":2023.9})", 2023}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(pppIndexEntryFromJson(parseJson(c.json)), (PppIndexEntry{.ppp = 1.5, .year = c.year}));
    }
    // A string year is rejected even when it holds digits.
    EXPECT_EQ(thrownText([] { (void)pppIndexEntryFromJson(parseJson(R"({"ppp":1,"year":"2024"})")); }),
              "Expected number for \"year\" but found string");
    // A number beyond the int range throws a range error.
    EXPECT_EQ(thrownText([] { (void)pppIndexEntryFromJson(parseJson(R"({"ppp":1,"year":1e12})")); }),
              "FormatException: Value out of range for \"year\"");
    // The writer emits the year as an integer without a decimal point, unlike the double ppp.
    EXPECT_EQ(compactText(pppIndexEntryToJson({.ppp = 0.5, .year = 2024})), R"({"ppp":0.5,"year":2024})");
}

TEST(PricingOptionsJson, DefaultsWriteInFieldOrderAndReadBack)
{
    const std::string text = R"({"baseCountryCode":"US","basePricePointId":"","minBasePrice":0.0,)"
                             R"("smoothingExponent":1.0,"useNearestRank":false,"preferredEnding":null})";
    // PricingOptions{} writes as US, an empty price point id, a 0.0 minimum, a 1.0 exponent, no
    // nearest rank and a null preferred ending, and reads back equal.
    EXPECT_EQ(compactText(pricingOptionsToJson(PricingOptions{})), text);
    EXPECT_EQ(pricingOptionsFromJson(parseJson(text)), PricingOptions{});

    const PricingOptions tuned{.baseCountryCode = "DEU",
                               .basePricePointId = "p9",
                               .minBasePrice = 2,
                               .smoothingExponent = 0.5,
                               .useNearestRank = true,
                               .preferredEnding = 0.99};
    // A tuned set of options, with a preferred ending, must survive a write and a read.
    EXPECT_EQ(pricingOptionsFromJson(pricingOptionsToJson(tuned)), tuned);
    // Integers are numbers too.
    EXPECT_EQ(pricingOptionsFromJson(parseJson(R"({"baseCountryCode":"US","basePricePointId":"",)"
                                               R"("minBasePrice":0,"smoothingExponent":1,)"
                                               R"("useNearestRank":false,"preferredEnding":1})"))
                  .preferredEnding,
              1.0);
}

TEST(PricingOptionsJson, RejectsMissingOrMistypedValues)
{
    struct Case {
        std::string json;
        std::string error;
    };
    // A missing key throws a FormatException. A value of the wrong type throws a type error that
    // names the key, even when a number is sent as a string or a flag as 0.
    const std::vector<Case> cases{
        {R"({"baseCountryCode":"US","minBasePrice":0,"smoothingExponent":1,"useNearestRank":false})",
         "FormatException: Missing required key \"basePricePointId\""},
        {R"({"baseCountryCode":"US","basePricePointId":"","minBasePrice":0,"smoothingExponent":1})",
         "FormatException: Missing required key \"useNearestRank\""},
        {R"({"baseCountryCode":"US","basePricePointId":"","minBasePrice":"0","smoothingExponent":1,"useNearestRank":false})",
         "Expected number for \"minBasePrice\" but found string"},
        {R"({"baseCountryCode":"US","basePricePointId":"","minBasePrice":0,"smoothingExponent":1,"useNearestRank":0})",
         "Expected boolean for \"useNearestRank\" but found number"},
        {R"({"baseCountryCode":"US","basePricePointId":"","minBasePrice":0,"smoothingExponent":1,"useNearestRank":false,"preferredEnding":"0.99"})",
         "Expected number for \"preferredEnding\" but found string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(thrownText([&] { (void)pricingOptionsFromJson(parseJson(c.json)); }), c.error);
    }
}

TEST(PricingComputationJson, WritesRowsWithKeysInFieldOrder)
{
    // The first row sets every optional; the second sets none, as for a country that needs
    // mapping.
    const PricingComputation computation{
        .rows = {{.countryCode = "DE",
                  .iso3Code = "DEU",
                  .currencyCode = "EUR",
                  .pppFactor = 0.8,
                  .oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 9.99},
                  .newPricePoint = ApplePricePoint{.id = "n", .customerPrice = 7.99},
                  .factorApplied = 0.75,
                  .targetIndex = 3,
                  .status = PricingStatus::updated,
                  .rawIndexFactor = 0.8,
                  .targetRawPrice = 7.5,
                  .minimumAllowedPrice = 0,
                  .indexYear = 2024},
                 {.countryCode = "XKS",
                  .iso3Code = "XKS",
                  .currencyCode = "EUR",
                  .status = PricingStatus::needsMapping,
                  .message = "No mapping"}},
        .missingIsoMappings = {"XKS"},
        .computedAt = DateTime::utc(2024, 5, 6, 7, 8, 9, 10),
    };
    // A row without optional values still writes every key, as null, while pppFactor defaults to
    // 1.0 and minimumAllowedPrice to 0.0. computedAt keeps its 10 ms as .010Z.
    EXPECT_EQ(compactText(pricingComputationToJson(computation)),
              R"({"rows":[{"countryCode":"DE","iso3Code":"DEU","currencyCode":"EUR","pppFactor":0.8,)"
              R"("oldPricePoint":{"id":"o","customerPrice":9.99},"newPricePoint":{"id":"n","customerPrice":7.99},)"
              R"("factorApplied":0.75,"targetIndex":3,"status":"updated","message":null,)"
              R"("rawIndexFactor":0.8,"targetRawPrice":7.5,"minimumAllowedPrice":0.0,"indexYear":2024},)"
              R"({"countryCode":"XKS","iso3Code":"XKS","currencyCode":"EUR","pppFactor":1.0,)"
              R"("oldPricePoint":null,"newPricePoint":null,"factorApplied":null,"targetIndex":null,)"
              R"("status":"needsMapping","message":"No mapping","rawIndexFactor":null,)"
              R"("targetRawPrice":null,"minimumAllowedPrice":0.0,"indexYear":null}],)"
              R"("missingIsoMappings":["XKS"],"computedAt":"2024-05-06T07:08:09.010Z"})");
}

TEST(CoreValues, TextFormListsFieldsInDeclarationOrder)
{
    // Text forms list fields in declaration order. Whole-number doubles print with .0, an empty
    // string prints as nothing after the colon, and lists print in brackets.
    EXPECT_EQ(describe(ApplePricePoint{.id = "p", .customerPrice = 1}), "ApplePricePoint(id: p, customerPrice: 1.0)");
    EXPECT_EQ(describe(PricingOptions{.preferredEnding = 0.99}),
              "PricingOptions(baseCountryCode: US, basePricePointId: , minBasePrice: 0.0, "
              "smoothingExponent: 1.0, useNearestRank: false, preferredEnding: 0.99)");
    EXPECT_EQ(describe(AppleTerritory{.countryCode = "USA",
                                      .countryName = "United States",
                                      .currencyCode = "USD",
                                      .points = {{.id = "a", .customerPrice = 0.99}}}),
              "AppleTerritory(countryCode: USA, countryName: United States, currencyCode: USD, "
              "points: [ApplePricePoint(id: a, customerPrice: 0.99)])");
}

}  // namespace
}  // namespace ferrolin
