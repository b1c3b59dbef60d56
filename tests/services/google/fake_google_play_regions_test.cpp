/*
 * Checks the fake Google Play's price conversion in three ways: the static convertedPrice rounding
 * on its own, then POST pricing:convertRegionPrices, then a subscription PATCH. The last confirms
 * that a regional price must be in its region's currency. The fixture's constructor stores a key
 * file, adds the package and lets the client obtain its publisher client, which registers the
 * token that send then presents as a bearer header. Regions are given to the server before a
 * conversion is asked; with none set, only the US is converted.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_google_play.h"
#include "fakes/google_client_harness.h"
#include "fakes/google_play_resources.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

using namespace google_resources;

constexpr const char* kConnection = "conn-g";
constexpr const char* kPackage = "com.example.one";
// Appended to the harness's base URL; each send adds its own sub-path, which may carry a query
// string.
constexpr const char* kPublisher = "/androidpublisher/v3/applications/com.example.one";
// The first token the fake issues.
constexpr const char* kBearer = "Bearer ya29.fake-access-token-1";

// The fake with one package and a token issued to the client, so that a test can send it
// requests of its own.
struct RegionsFixture {
    // Owns the client, the fake server and the stores that the constructor fills.
    GoogleClientHarness h;

    // The order matters: the key file and package must exist before getPublisherClient, and only
    // after it has run is the kBearer token the one the fake issued.
    RegionsFixture()
    {
        h.storeConnectionKeyFile(kConnection);
        h.server.addPackage(kPackage);
        waitFor(h.client.getPublisherClient(kConnection));  // registers a token
    }

    // Builds the full URL as base URL + kPublisher + path and attaches the fixed bearer. It sends
    // the body as compact JSON text and blocks until the fake answers, so each test reads like
    // synchronous code.
    HttpResponse send(std::string method, const std::string& path, const Json& body)
    {
        return waitFor(h.server.send(
            HttpRequest{.method = std::move(method),
                        .url = GoogleClientHarness::testEndpoints().androidPublisherBaseUrl + kPublisher + path,
                        .headers = {{"Authorization", kBearer}},
                        .body = compactText(body)}));
    }

    // Uses EXPECT rather than ASSERT, so a non-200 answer is reported but its body is still parsed
    // and returned.
    Json convert(const Json& usdPrice)
    {
        const HttpResponse response = send("POST", "/pricing:convertRegionPrices", Json{{"price", usdPrice}});
        EXPECT_EQ(response.status, 200) << response.body;
        return parseJson(response.body);
    }
};

TEST(FakeGooglePlayRegions, ConvertedPricesFollowTheLocalRounding)
{
    struct Case {
        std::string name;
        double usd;
        FakeGooglePlay::Region region;
        double expected;
    };
    // The expected values are the dollar price times the third field and one plus the fourth,
    // raised to the step each name gives. For example: 10 × 1.115 = 11.15; 4.99 × 0.853 × 1.19 ≈
    // 5.07 → 5.99; 4.99 × 90.4 × 1.18 ≈ 532 → 600; 4.99 × 155 × 1.10 ≈ 851 → 900.
    const std::vector<Case> cases{
        {"US dollars keep their cents", 4.99, {"US", "USD", 1.0, 0.0}, 4.99},
        {"US dollars with tax", 10.0, {"PR", "USD", 1.0, 0.115}, 11.15},
        {"below one unit: tenths less a cent", 0.49, {"FR", "EUR", 0.853, 0.0}, 0.49},
        {"below 200: whole units less a cent", 4.99, {"DE", "EUR", 0.853, 0.19}, 5.99},
        {"from 200: whole hundreds", 4.99, {"IN", "INR", 90.4, 0.18}, 600},
        {"from 20,000: whole thousands", 4.99, {"ID", "IDR", 16650, 0.11}, 93000},
        {"a whole-unit currency below 200", 4.99, {"TW", "TWD", 31.4, 0.05}, 165},
        {"a whole-unit currency from 200", 4.99, {"JP", "JPY", 155, 0.10}, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The results are doubles, so a tolerance is needed even though the expected prices are
        // exact decimals.
        EXPECT_NEAR(FakeGooglePlay::convertedPrice(c.usd, c.region), c.expected, 1e-9);
    }
}

TEST(FakeGooglePlayRegions, ConvertsIntoEveryRegionWithItsTaxIncluded)
{
    RegionsFixture f;
    f.h.server.setRegions({{"US", "USD", 1.0, 0.0},
                           {"DE", "EUR", 0.853, 0.19},
                           {"FR", "EUR", 0.9, 0.20},
                           {"JP", "JPY", 155, 0.10},
                           {"TW", "TWD", 31.4, 0.05}});
    // Money is whole units plus nanos: 4 and 990000000 make 4.99 dollars.
    const Json answer = f.convert(FakeGooglePlay::money("USD", 4, 990000000));

    const Json& converted = answer.at("convertedRegionPrices");
    // One entry per configured region, keyed by region code.
    EXPECT_EQ(converted.size(), 5U);
    // A region with zero tax gets a taxAmount holding only the currency code, with no units or
    // nanos.
    EXPECT_EQ(converted.at("US"),
              (Json{{"regionCode", "US"},
                    {"price", FakeGooglePlay::money("USD", 4, 990000000)},
                    {"taxAmount", Json{{"currencyCode", "USD"}}}}));
    // 5.99 with 19 % in it: 0.96 of tax.
    EXPECT_EQ(converted.at("DE"),
              (Json{{"regionCode", "DE"},
                    {"price", FakeGooglePlay::money("EUR", 5, 990000000)},
                    {"taxAmount", FakeGooglePlay::money("EUR", 0, 960000000)}}));
    // Whole yen and dollars, the tax too.
    EXPECT_EQ(converted.at("JP").at("price"), FakeGooglePlay::money("JPY", 900));
    // Tax included in the price: 900 − 900 / 1.10 ≈ 81.8 gives 82 yen, and 165 − 165 / 1.05 ≈ 7.86
    // gives 8 dollars.
    EXPECT_EQ(converted.at("JP").at("taxAmount"), FakeGooglePlay::money("JPY", 82));
    EXPECT_EQ(converted.at("TW").at("price"), FakeGooglePlay::money("TWD", 165));
    EXPECT_EQ(converted.at("TW").at("taxAmount"), FakeGooglePlay::money("TWD", 8));
    // Regions added later: the price as asked and its euro value at the first euro region's rate.
    EXPECT_EQ(answer.at("convertedOtherRegionsPrice"),
              (Json{{"usdPrice", FakeGooglePlay::money("USD", 4, 990000000)},
                    {"eurPrice", FakeGooglePlay::money("EUR", 4, 260000000)}}));
    EXPECT_EQ(answer.at("regionVersion"), (Json{{"version", "2022/02"}}));
}

TEST(FakeGooglePlayRegions, WithoutRegionsTheUsAloneIsConverted)
{
    RegionsFixture f;
    const Json answer = f.convert(FakeGooglePlay::money("USD", 1));
    EXPECT_EQ(answer.at("convertedRegionPrices"),
              (Json{{"US",
                     Json{{"regionCode", "US"},
                          {"price", FakeGooglePlay::money("USD", 1)},
                          {"taxAmount", Json{{"currencyCode", "USD"}}}}}}));
    // With no euro region set, one dollar comes back as 0.93 euros. In the test above, DE's rate
    // gave 4.99 × 0.853 ≈ 4.26, not FR's 0.9.
    EXPECT_EQ(answer.at("convertedOtherRegionsPrice").at("eurPrice"), FakeGooglePlay::money("EUR", 0, 930000000));

    // A price in another currency than the dollar is refused. (Money whose units are a JSON number
    // is never sent: the request checker holds every recorded request to Google's own shapes.)
    EXPECT_EQ(f.send("POST", "/pricing:convertRegionPrices", Json{{"price", FakeGooglePlay::money("EUR", 1)}}).status,
              400);
}

TEST(FakeGooglePlayRegions, APriceMustBeInItsRegionsCurrencyEvenWhereTheProductHasNone)
{
    RegionsFixture f;
    // The product itself is priced only in the US, so DE has no existing config on it.
    f.h.server.setRegions({{"US", "USD", 1.0, 0.0}, {"DE", "EUR", 0.853, 0.19}});
    f.h.server.addSubscription(kPackage,
                               subscription(kPackage, "premium", "Premium",
                                            {basePlan("monthly", {regionalPrice("US", "USD", 4, 990000000)})}));
    // Copies the stored subscription and appends a DE price in the given currency to its first
    // base plan's regional configs.
    const auto withGermany = [&f](const std::string& currency) {
        Json body = f.h.server.subscription(kPackage, "premium");
        body["basePlans"][0]["regionalConfigs"].push_back(regionalPrice("DE", currency, 5, 990000000));
        return body;
    };
    // The slash in the regions version is percent-encoded because it travels in the query string.
    const std::string patch = "/subscriptions/premium?updateMask=basePlans&regionsVersion.version=2022%2F02";
    const HttpResponse refused = f.send("PATCH", patch, withGermany("USD"));
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("does not match the currency EUR of region DE"), std::string::npos) << refused.body;
    // The same body with EUR is accepted, so the refusal came from the currency alone and not from
    // adding a region.
    EXPECT_EQ(f.send("PATCH", patch, withGermany("EUR")).status, 200);
}

}  // namespace
}  // namespace ferrolin
