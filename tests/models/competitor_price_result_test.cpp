/*
 * Pins the JSON written for a CompetitorPriceResult: the app, its per-country prices, the fetch
 * time, the base price, the in-app purchase rows, the overall status, the per-country status codes
 * and the warnings. Every absent optional is written as null rather than left out. The UTC fetch
 * time keeps its milliseconds and Z, and the status map keeps its entries in the order given
 * instead of sorting them.
 */
#include "models/competitor_price_result.h"

#include <gtest/gtest.h>

#include "foundation/json.h"
#include "models/competitor_price_result_json.h"

namespace ferrolin {
namespace {

TEST(CompetitorPriceResult, JsonWritesAbsentValuesAsNull)
{
    // The platform enum is written by its name, appStore. The formatted price keeps its euro sign
    // unescaped.
    const CompetitorPriceResult result{.app = {.id = "42",
                                               .platform = CompetitorStorePlatform::appStore,
                                               .name = "Rival",
                                               .iconUrl = std::nullopt,
                                               .developerName = std::nullopt},
                                       .prices = {{.countryCode = "DE",
                                                   .price = 3.0,
                                                   .currency = "EUR",
                                                   .priceUsd = std::nullopt,
                                                   .formattedPrice = "3,00 €"}},
                                       .fetchedAt = DateTime::utc(2025, 3, 1, 10, 15, 30, 123),
                                       .baseCurrency = std::nullopt,
                                       .basePrice = std::nullopt,
                                       .iapPrices = std::nullopt,
                                       .overallStatus = "partial",
                                       .countryStatusCodes = {{"app:US", "notFound"}, {"app:DE", "success"}},
                                       .warnings = {"US:notFound"}};

    // app:US comes before app:DE in the output, as in the input, so the map is not sorted by key.
    EXPECT_EQ(compactText(competitorPriceResultToJson(result)),
              R"({"app":{"id":"42","platform":"appStore","name":"Rival","iconUrl":null,)"
              R"("developerName":null},"prices":[{"countryCode":"DE","price":3.0,)"
              R"("currency":"EUR","priceUsd":null,"formattedPrice":"3,00 €"}],)"
              R"("fetchedAt":"2025-03-01T10:15:30.123Z","baseCurrency":null,"basePrice":null,)"
              R"("iapPrices":null,"overallStatus":"partial",)"
              R"("countryStatusCodes":{"app:US":"notFound","app:DE":"success"},)"
              R"("warnings":["US:notFound"]})");
}

TEST(CompetitorPriceResult, JsonWritesInAppPurchaseRowsThroughTheirWriters)
{
    // The result is default-constructed and only the fields checked below are set. The JSON is
    // then looked up by key, so each part is compared on its own.
    CompetitorPriceResult result;
    result.app = {.id = "42", .platform = CompetitorStorePlatform::playStore};
    result.baseCurrency = "USD";
    // The Pass row has no amount or currency, and FR has no items. Both must still be written, as
    // null fields and as an empty array.
    result.iapPrices = std::vector<IapCountryPrices>{
        {.countryCode = "US",
         .items = {{.name = "Gems", .price = "$1.99", .priceAmount = 1.99, .currencyCode = "USD"},
                   {.name = "Pass", .price = "Free", .priceAmount = std::nullopt, .currencyCode = std::nullopt}}},
        {.countryCode = "FR", .items = {}}};

    const Json json = competitorPriceResultToJson(result);
    EXPECT_EQ(compactText(json["app"]["platform"]), R"("playStore")");
    EXPECT_EQ(compactText(json["baseCurrency"]), R"("USD")");
    // The in-app purchase rows go through their own writers, yet they keep the same key order and
    // null handling as the top level.
    EXPECT_EQ(compactText(json["iapPrices"]),
              R"([{"countryCode":"US","items":[{"name":"Gems","price":"$1.99",)"
              R"("priceAmount":1.99,"currencyCode":"USD"},{"name":"Pass","price":"Free",)"
              R"("priceAmount":null,"currencyCode":null}]},{"countryCode":"FR","items":[]}])");
}

}  // namespace
}  // namespace ferrolin
