/*
 * Tests how the Google Play client writes new regional prices. It covers the rules that turn an
 * amount into units-and-nanos Money and check its range, the ratio used to scale regions priced in
 * another currency, and whole writes against a fake Play server. WriteFixture seeds that server
 * with one subscription (monthly and yearly base plans) and one one-time product (plain and legacy
 * purchase options). It then drives updatePrices or the result adapter and inspects the recorded
 * PATCH, GET and POST requests, the retry waits, the stored resources and the recorded events. A
 * write reads the product, sends the whole resource in one PATCH under a regions version, and
 * settles each row from Google's answer or a read back.
 */
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/google_play_resources.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "logic/product_write_operation.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_price_rules.h"
#include "services/http/http_error.h"
#include "services/store_price_update_result_adapters.h"

namespace ferrolin {
namespace {

// True only when there is at least one outcome and every one is written. An empty list, which is
// what a write with no rows returns, never counts as success.
bool allWritten(const std::vector<TerritoryWriteOutcome>& outcomes)
{
    return !outcomes.empty()
        && std::ranges::all_of(outcomes, [](const TerritoryWriteOutcome& outcome) { return outcome.isWritten(); });
}

using namespace google_resources;

constexpr const char* kConnection = "conn-g";
constexpr const char* kPackage = "com.example.one";
// Every Android Publisher request for the test package starts with this prefix, and requests()
// filters on it.
constexpr const char* kPublisher = "/androidpublisher/v3/applications/com.example.one";
constexpr const char* kConvertPath = "/androidpublisher/v3/applications/com.example.one/pricing:convertRegionPrices";
constexpr const char* kSubscriptionPath = "/androidpublisher/v3/applications/com.example.one/subscriptions/premium";
// The PATCH path spells the collection onetimeproducts while the read uses oneTimeProducts. The
// fake answers a PATCH on the camel-case path with 404.
constexpr const char* kOneTimePatchPath = "/androidpublisher/v3/applications/com.example.one/onetimeproducts/coins";
constexpr const char* kOneTimeGetPath = "/androidpublisher/v3/applications/com.example.one/oneTimeProducts/coins";

// Builds one row: the region's codes, the currency the row's prices are in, and optional old and
// new customer prices. The price point ids are always "old" and "new".
TerritoryPricing row(std::string country, std::string iso3, std::string currency, std::optional<double> oldPrice,
                     std::optional<double> newPrice)
{
    TerritoryPricing result{
        .countryCode = std::move(country), .iso3Code = std::move(iso3), .currencyCode = std::move(currency)};
    if (oldPrice) {
        result.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = *oldPrice};
    }
    if (newPrice) {
        result.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = *newPrice};
    }
    return result;
}

// A subscription entity on the test connection. basePlanId picks which base plan the write targets
// and defaults to monthly.
PricingEntity subscriptionEntity(std::optional<std::string> basePlanId = "monthly")
{
    PricingEntity entity{.id = "com.example.one|subscription|premium|monthly",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .connectionId = kConnection};
    entity.basePlanId = std::move(basePlanId);
    return entity;
}

PricingEntity oneTimeEntity()
{
    // A one-time entity aimed at the fixture's legacy purchase option, the one sold in US and KR.
    PricingEntity entity{.id = "com.example.one|inAppPurchase|coins|legacy",
                         .type = EntityType::inAppPurchase,
                         .platform = StorePlatform::google,
                         .connectionId = kConnection};
    entity.purchaseOptionId = "legacy";
    return entity;
}

// Returns the price of the first config for a region, or a null Json when the region has none. A
// missing region therefore fails an equality check instead of matching.
Json priceOf(const Json& configs, const std::string& region)
{
    for (const Json& config : configs) {
        if (config.value("regionCode", "") == region) {
            return config.at("price");
        }
    }
    return Json();
}

// Each test, or each loop pass, builds its own fixture, so server state, requests, waits and
// events are never shared between them.
struct WriteFixture {
    GoogleClientHarness h;

    WriteFixture()
    {
        // Stores a key file for kConnection so the client can authenticate writes for that
        // connection.
        h.storeConnectionKeyFile(kConnection);
        // Monthly sells in US at 4.99 (with newSubscriberAvailability), JP at 800 JPY and DE at
        // 9.49 EUR, in that order, and yearly sells only in US. Later tests index regionalConfigs
        // by this order: US at 0, JP at 1, DE at 2.
        Json premium
            = subscription(kPackage, "premium", "Premium",
                           {basePlan("monthly",
                                     {Json{{"regionCode", "US"},
                                           {"newSubscriberAvailability", true},
                                           {"price", FakeGooglePlay::money("USD", 4, 990000000)}},
                                      regionalPrice("JP", "JPY", 800), regionalPrice("DE", "EUR", 9, 490000000)}),
                            basePlan("yearly", {regionalPrice("US", "USD", 40)})});
        // Members the client does not model (a listing description, offer tags,
        // otherRegionsConfig) are added so the tests can check that a PATCH sends them back
        // unchanged.
        premium["listings"][0]["description"] = "All features";
        premium["basePlans"][0]["offerTags"] = Json::array({Json{{"tag", "launch"}}});
        premium["basePlans"][0]["otherRegionsConfig"]
            = Json{{"usdPrice", FakeGooglePlay::money("USD", 5)}, {"eurPrice", FakeGooglePlay::money("EUR", 5)}};
        h.server.addSubscription(kPackage, premium);
        // The plain option sells in US at 1 USD. The legacy option, at index 1, sells in US at 2
        // USD and in KR at 1400 KRW. Neither option sells in BR.
        Json coins
            = oneTimeProduct(kPackage, "coins", "Coins",
                             {purchaseOption("plain", OptionKind::buy, "ACTIVE", {regionalPrice("US", "USD", 1)}),
                              purchaseOption("legacy", OptionKind::legacyBuy, "ACTIVE",
                                             {regionalPrice("US", "USD", 2), regionalPrice("KR", "KRW", 1400)})});
        // A top-level member outside purchaseOptions, which the one-time PATCH must also keep as
        // stored.
        coins["taxAndComplianceSettings"] = Json{{"isTokenizedDigitalAsset", false}};
        h.server.addOneTimeProduct(kPackage, coins);
    }

    // Runs one write to completion. usdRates is empty by default and is passed through to the
    // client unchanged.
    std::vector<TerritoryWriteOutcome> write(const PricingEntity& entity, const std::vector<TerritoryPricing>& rows,
                                             const std::map<std::string, double>& usdRates = {})
    {
        return waitFor(h.client.updatePrices(entity, rows, usdRates));
    }
    // Keeps only Android Publisher calls for the test package with the given method, in recorded
    // order, and drops any other traffic the harness recorded.
    [[nodiscard]] std::vector<FakeAscRequest> requests(std::string_view method) const
    {
        std::vector<FakeAscRequest> found;
        for (const FakeAscRequest& request : h.server.requests()) {
            if (request.raw.method == method && startsWith(request.path, kPublisher)) {
                found.push_back(request);
            }
        }
        return found;
    }
    // Just the event kinds, in the order the harness recorded them.
    [[nodiscard]] std::vector<QuentraEvent> events() const
    {
        std::vector<QuentraEvent> result;
        for (const auto& call : h.quentra.calls()) {
            result.push_back(call.event);
        }
        return result;
    }
};

TEST(GooglePriceRules, MoneyRoundsHalvesAwayFromZero)
{
    // Zero-decimal currencies (JPY, KRW) round to whole units and the others to cents, with halves
    // going away from zero. So 1234.5 JPY gives 1235, 0.125 EUR gives 0.13 as 130000000 nanos, and
    // 4.994 USD gives 4.99. The lower-case jpy comes out as JPY.
    const struct {
        std::string currency;
        double amount;
        GoogleMoney expected;
    } cases[] = {
        {"jpy", 1234.5, {"JPY", 1235, 0}},       {"USD", 4.994, {"USD", 4, 990000000}},
        {"EUR", 11.388, {"EUR", 11, 390000000}}, {"EUR", 0.125, {"EUR", 0, 130000000}},
        {"KRW", 1399.49, {"KRW", 1399, 0}},      {"USD", 5.0, {"USD", 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency + " " + std::to_string(c.amount));
        EXPECT_EQ(priceToMoney(c.currency, c.amount), c.expected);
    }
    // Units go out as a decimal string and nanos as a number. The fake server refuses units
    // written as a number.
    EXPECT_EQ(moneyToJson({"JPY", 1235, 0}), (Json{{"currencyCode", "JPY"}, {"units", "1235"}, {"nanos", 0}}));
}

// An amount no store takes (the 20-digit price typed for a base price, scaled into each region; an
// amount that rounds to nothing; one above Google's $10,000) is refused with a
// clear error instead of being sent or cast into whole units beyond their range.
TEST(GooglePriceRules, MoneyRefusesAnAmountOutOfRange)
{
    // Without a rate, the top is 10000.00 for USD and 10000000000 for the other currencies here,
    // and the floor is 0.01 or 1 depending on decimals. The shown amount is the double printed to
    // two places, so 12345678901234567890 appears as its nearest double, 12345678901234567168.00.
    // Negative, infinite and NaN amounts get the same message.
    const struct {
        const char* currency;
        double amount;
        const char* shown;
        const char* range;
    } refused[] = {
        {"USD", 12345678901234567890.0, "12345678901234567168.00 USD", "0.01 and 10000.00"},
        {"IDR", 8.2e18, "8200000000000000000.00 IDR", "1 and 10000000000"},
        {"JPY", 10'000'000'001.0, "10000000001.00 JPY", "1 and 10000000000"},
        {"EUR", -0.01, "-0.01 EUR", "0.01 and 10000000000.00"},
        {"USD", std::numeric_limits<double>::infinity(), "Infinity USD", "0.01 and 10000.00"},
        {"USD", std::numeric_limits<double>::quiet_NaN(), "NaN USD", "0.01 and 10000.00"},
        {"USD", 0.0, "0.00 USD", "0.01 and 10000.00"},
        {"USD", 0.004, "0.00 USD", "0.01 and 10000.00"},
        {"JPY", 0.4, "0.40 JPY", "1 and 10000000000"},
        {"USD", 10'000.01, "10000.01 USD", "0.01 and 10000.00"},
    };
    // The floor is checked after rounding: 0.004 USD becomes 0.00 and is refused. Only an
    // ArgumentError with the exact message passes a case, and an accepted amount is reported.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.shown);
        try {
            (void)priceToMoney(c.currency, c.amount);
            ADD_FAILURE() << "taken";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(),
                      std::string("Cannot send the amount ") + c.shown
                          + " to Google Play: a price there must lie between " + c.range + ".");
        }
    }
    // The bounds are inclusive: 10000000000 VND and 10000 USD pass. 0.005 USD and 0.5 JPY round up
    // onto the floor, at 0.01 and 1.
    EXPECT_EQ(priceToMoney("VND", 10'000'000'000.0), (GoogleMoney{"VND", 10'000'000'000, 0}));
    EXPECT_EQ(priceToMoney("USD", 0.005), (GoogleMoney{"USD", 0, 10000000}));
    EXPECT_EQ(priceToMoney("USD", 10'000.0), (GoogleMoney{"USD", 10'000, 0}));
    EXPECT_EQ(priceToMoney("JPY", 0.5), (GoogleMoney{"JPY", 1, 0}));
}

TEST(GooglePriceRules, RegionAmountFollowsTheRowOrTheGlobalRatio)
{
    const GoogleMoney eur{"EUR", 9, 490000000};
    const std::optional<double> ratio = 1.5;
    // The row is in the region's own currency, matched regardless of case, so its new price 9.99
    // is used as is and the ratio is ignored.
    EXPECT_DOUBLE_EQ(*newRegionAmount(eur, row("DE", "DEU", "eur", 9.49, 9.99), ratio), 9.99);
    // A USD row with an old price scales the region by its own ratio, 12 / 10 = 1.2. So 9.49 EUR
    // becomes 11.388, which rounds to 11.39.
    const std::optional<double> scaled = newRegionAmount(eur, row("DE", "DEU", "USD", 10, 12), ratio);
    EXPECT_EQ(priceToMoney("EUR", *scaled), (GoogleMoney{"EUR", 11, 390000000}));
    // Without an old price the row cannot give its own ratio, so the global 1.5 applies: 9.49 ×
    // 1.5. With no global ratio either, there is no amount at all.
    EXPECT_DOUBLE_EQ(*newRegionAmount(eur, row("DE", "DEU", "USD", std::nullopt, 12), ratio), 9.49 * 1.5);
    EXPECT_FALSE(newRegionAmount(eur, row("DE", "DEU", "USD", std::nullopt, 12), std::nullopt));
}

TEST(GooglePriceRules, GlobalRatioPrefersTheUsRow)
{
    // The US row wins over an earlier DE row, even when written "us": the ratio is 12 / 10 = 1.2,
    // not 15 / 10.
    EXPECT_DOUBLE_EQ(*globalPriceRatio({row("DE", "DEU", "EUR", 10, 15), row("us", "USA", "USD", 10, 12)}), 1.2);
    // A US row without an old price and an FR row with an old price of 0 give no ratio, so DE's 15
    // / 10 is taken.
    EXPECT_DOUBLE_EQ(*globalPriceRatio({row("US", "USA", "USD", std::nullopt, 12), row("FR", "FRA", "EUR", 0, 3),
                                        row("DE", "DEU", "EUR", 10, 15)}),
                     1.5);
    // When no row has a usable old price, there is no ratio.
    EXPECT_FALSE(globalPriceRatio({row("US", "USA", "USD", std::nullopt, 12)}));
    // A row sent at its old price tells nothing of how the write moves prices.
    EXPECT_DOUBLE_EQ(*globalPriceRatio({row("US", "USA", "USD", 12, 12), row("DE", "DEU", "EUR", 10, 15)}), 1.5);
}

TEST(GooglePriceWriting, PatchesTheWholeSubscriptionUnderTheRegionsVersion)
{
    WriteFixture f;
    // US moves from 4.99 to 5.99. JP is a USD row, so its own ratio 12 / 10 scales 800 JPY to 960.
    // DE falls back to the US ratio: 9.49 × 5.99 / 4.99 ≈ 11.392, sent as 11 units and 390000000
    // nanos.
    f.write(subscriptionEntity(),
            {row("US", "USA", "USD", 4.99, 5.99), row("JP", "JPN", "USD", 10, 12),
             row("DE", "DEU", "USD", std::nullopt, 11.99)});

    const std::vector<FakeAscRequest> patches = f.requests("PATCH");
    ASSERT_EQ(patches.size(), 1U);
    EXPECT_EQ(patches[0].path, kSubscriptionPath);
    EXPECT_EQ(patches[0].queryValue("updateMask"), "basePlans");
    // The version comes from the single convertRegionPrices POST. The mask covers all base plans,
    // which is why both plans travel in the body.
    EXPECT_EQ(patches[0].queryValue("regionsVersion.version"), "2022/02");
    EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), 1);

    const Json body = patches[0].jsonBody();
    const Json& monthly = body.at("basePlans").at(0);
    EXPECT_EQ(priceOf(monthly.at("regionalConfigs"), "US"),
              (Json{{"currencyCode", "USD"}, {"units", "5"}, {"nanos", 990000000}}));
    EXPECT_EQ(monthly.at("regionalConfigs").at(0).at("newSubscriberAvailability"), true);
    EXPECT_EQ(priceOf(monthly.at("regionalConfigs"), "JP").at("units"), "960");
    // DE has no old price: the US row's 5.99 / 4.99 scales its EUR price.
    EXPECT_EQ(priceOf(monthly.at("regionalConfigs"), "DE"),
              (Json{{"currencyCode", "EUR"}, {"units", "11"}, {"nanos", 390000000}}));
    // The other plan and every member this client does not model go back as read.
    const Json stored = f.h.server.subscription(kPackage, "premium");
    Json yearly = stored.at("basePlans").at(1);
    yearly.erase("state");  // output only: not sent, and kept by Google
    EXPECT_EQ(body.at("basePlans").at(1), yearly);
    // The sent monthly plan carries no state, yet the stored one stays ACTIVE after the PATCH is
    // applied.
    EXPECT_FALSE(monthly.contains("state"));
    EXPECT_EQ(stored.at("basePlans").at(0).at("state"), "ACTIVE");
    EXPECT_EQ(body.at("listings").at(0).at("description"), "All features");
    EXPECT_EQ(monthly.at("offerTags"), Json::array({Json{{"tag", "launch"}}}));
    EXPECT_TRUE(monthly.contains("otherRegionsConfig"));
    EXPECT_TRUE(monthly.contains("autoRenewingBasePlanType"));
    // The fake applied the PATCH: the stored JP price is now 960.
    EXPECT_EQ(priceOf(stored.at("basePlans").at(0).at("regionalConfigs"), "JP").at("units"), "960");
    EXPECT_EQ(f.events(), (std::vector{QuentraEvent::priceUpdateStarted, QuentraEvent::priceUpdateSucceeded}));
    // All three regions count as affected.
    EXPECT_EQ(f.h.quentra.calls().back().affectedTerritoryCount, 3);

    // The package's version is remembered for the next write.
    f.write(subscriptionEntity(), {row("US", "USA", "USD", 5.99, 6.99)});
    // Two PATCHes have now gone out under a single conversion POST.
    EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), 1);
    EXPECT_EQ(f.requests("PATCH").size(), 2U);
}

// The regions a product is priced in when it has no regional prices of its own: each region
// Google converts into, in its currency; read once per package, and its regions version serves the
// next write.
TEST(GooglePriceWriting, SellingRegionsComeFromOneConversionThatAlsoGivesTheWritesVersion)
{
    WriteFixture f;
    f.h.server.setRegions({{"US", "USD", 1.0, 0.0}, {"MX", "USD", 1.0, 0.16}, {"JP", "JPY", 155, 0.10}});
    std::vector<StorePrice> regions = waitFor(f.h.client.fetchSellingRegions(subscriptionEntity()));
    // Sorting by territory code makes the checks independent of the order in which the client
    // returns regions.
    std::ranges::sort(regions, {}, &StorePrice::territoryCode);
    ASSERT_EQ(regions.size(), 3U);
    EXPECT_EQ(regions[0].territoryCode, "JP");
    EXPECT_EQ(regions[0].currencyCode, "JPY");
    // MX is priced in USD, the currency the fake's conversion gives it.
    EXPECT_EQ(regions[1], (StorePrice{.territoryCode = "MX", .currencyCode = "USD", .amount = 1.16}));
    EXPECT_EQ(regions[2].currencyCode, "USD");

    // The one-time entity gets the same three regions. Neither this fetch nor the later write
    // sends another conversion request.
    EXPECT_EQ(waitFor(f.h.client.fetchSellingRegions(oneTimeEntity())).size(), 3U);
    f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)});
    EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), 1);
    EXPECT_EQ(f.requests("PATCH").at(0).queryValue("regionsVersion.version"), "2022/02");
}

TEST(GooglePriceWriting, PatchesTheOneTimeProductUnderItsOwnVersion)
{
    WriteFixture f;
    // KR is in KRW, the option's own currency, so 1500 is sent as is, and US moves from 2 to 2.49.
    f.write(oneTimeEntity(), {row("KR", "KOR", "KRW", 1400, 1500), row("US", "USA", "USD", 2, 2.49)});

    const std::vector<FakeAscRequest> patches = f.requests("PATCH");
    ASSERT_EQ(patches.size(), 1U);
    EXPECT_EQ(patches[0].path, kOneTimePatchPath);
    EXPECT_EQ(patches[0].queryValue("updateMask"), "purchaseOptions");
    EXPECT_EQ(patches[0].queryValue("regionsVersion.version"), "2022/02");
    // No conversion request is made: the one-time product is written under its own version.
    EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), 0);
    const Json body = patches[0].jsonBody();
    // Index 1 is the legacy option the entity names. Index 0, the plain option, must go back
    // exactly as stored, minus its state.
    const Json& configs = body.at("purchaseOptions").at(1).at("regionalPricingAndAvailabilityConfigs");
    EXPECT_EQ(priceOf(configs, "KR"), (Json{{"currencyCode", "KRW"}, {"units", "1500"}, {"nanos", 0}}));
    EXPECT_EQ(priceOf(configs, "US").at("nanos"), 490000000);
    Json plain = f.h.server.oneTimeProduct(kPackage, "coins").at("purchaseOptions").at(0);
    EXPECT_EQ(plain.at("state"), "ACTIVE");
    plain.erase("state");  // output only
    EXPECT_EQ(body.at("purchaseOptions").at(0), plain);
    EXPECT_FALSE(body.at("purchaseOptions").at(1).contains("state"));
    // The version travels only as a query parameter; the body has no regionsVersion member.
    EXPECT_FALSE(body.contains("regionsVersion"));
    EXPECT_EQ(body.at("taxAndComplianceSettings"), (Json{{"isTokenizedDigitalAsset", false}}));
}

TEST(GooglePriceWriting, SubscriptionsAreWrittenUnderTheConvertedVersionNeverAProductsOwn)
{
    WriteFixture f;
    // The one-time product was last written under 2022/02; Google now gives 2025/01.
    f.h.server.setRegionsVersions("2025/01", "");
    f.write(oneTimeEntity(), {row("US", "USA", "USD", 2, 2.49)});
    f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)});

    const std::vector<FakeAscRequest> patches = f.requests("PATCH");
    ASSERT_EQ(patches.size(), 2U);
    EXPECT_EQ(patches[0].path, kOneTimePatchPath);
    EXPECT_EQ(patches[0].queryValue("regionsVersion.version"), "2022/02");
    EXPECT_EQ(patches[1].path, kSubscriptionPath);
    EXPECT_EQ(patches[1].queryValue("regionsVersion.version"), "2025/01");
    // The only conversion POST served the subscription, and the one-time write asked for none.
    EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), 1);
}

TEST(GooglePriceWriting, NoPatchWhenTheStoreAlreadyHasEveryNewPrice)
{
    struct Case {
        std::string name;
        PricingEntity entity;
        std::vector<TerritoryPricing> rows;
        bool succeeds;
    };
    const std::vector<Case> cases{
        // The rows' old prices are stale; the store already sells at the new ones.
        {"a subscription at its new prices",
         subscriptionEntity(),
         {row("US", "USA", "USD", 4.49, 4.99), row("JP", "JPN", "JPY", 700, 800)},
         true},
        {"a one-time product at its new prices",
         oneTimeEntity(),
         {row("US", "USA", "USD", 1.5, 2), row("KR", "KOR", "KRW", 1300, 1400)},
         true},
        {"a one-time product that sells in none of the regions",
         oneTimeEntity(),
         {row("BR", "BRA", "BRL", 10, 12)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixture f;
        // In the first two cases every new price already equals the stored one, so each row is
        // settled as written without a PATCH. In the BR case the option has no config for that
        // region, so the row is not written, and nothing is sent either.
        const std::vector<TerritoryWriteOutcome> outcomes = f.write(c.entity, c.rows);
        EXPECT_EQ(allWritten(outcomes), c.succeeds);
        EXPECT_TRUE(f.requests("PATCH").empty());
    }
}

// A write that stops before its one request sends nothing: every region is not attempted, with why.
TEST(GooglePriceWriting, ConversionWithoutARegionVersionWritesNothing)
{
    WriteFixture f;
    // The fake's conversion answer now lacks the regionsVersion, which a subscription write needs
    // before it can PATCH.
    f.h.server.setConvertOmitsRegionVersion(true);
    const std::vector<TerritoryWriteOutcome> outcomes
        = f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)});
    ASSERT_EQ(outcomes.size(), 1U);
    // The row is notAttempted rather than refused, since nothing was sent.
    EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
    EXPECT_EQ(outcomes[0].reason,
              "Bad state: Google Play did not return a regionsVersion for com.example.one. No prices were updated.");
    EXPECT_TRUE(f.requests("PATCH").empty());
}

// Which rows go is the writer's decision: a row whose new price equals its old one is sent all
// the same (Google sells at a third price here), and a region named twice, in any case, is sent
// once at its last row's price.
TEST(GooglePriceWriting, EveryRowIsSentAsGivenOncePerRegion)
{
    WriteFixture f;
    // The US row's old and new prices are both 5.99 while the store holds 4.99, and it is still
    // sent, as 5 units and 990000000 nanos. "jp" and " JP " become the same region after trimming
    // and upper-casing.
    f.write(
        subscriptionEntity(),
        {row("US", "USA", "USD", 5.99, 5.99), row("jp", "JPN", "JPY", 800, 900), row(" JP ", "JPN", "JPY", 800, 960)});

    const std::vector<FakeAscRequest> patches = f.requests("PATCH");
    ASSERT_EQ(patches.size(), 1U);
    const Json body = patches[0].jsonBody();
    const Json& configs = body.at("basePlans").at(0).at("regionalConfigs");
    EXPECT_EQ(priceOf(configs, "US"), (Json{{"currencyCode", "USD"}, {"units", "5"}, {"nanos", 990000000}}));
    EXPECT_EQ(priceOf(configs, "JP").at("units"), "960");
    // Two regions, US and JP, from three rows.
    EXPECT_EQ(f.h.quentra.calls().back().affectedTerritoryCount, 2);
}

// Without rows nothing is asked of Google; a row without a new price has nothing to send, and
// says so instead of passing for written.
TEST(GooglePriceWriting, NothingToSendIsNeverReportedAsWritten)
{
    struct Case {
        std::string name;
        std::vector<TerritoryPricing> rows;
        bool answersARow;
        QuentraEvent lastEvent;
    };
    const std::vector<Case> cases{
        {"no rows", {}, false, QuentraEvent::priceUpdateSkipped},
        {"a row without a new price",
         {row("JP", "JPN", "JPY", 800, std::nullopt)},
         true,
         QuentraEvent::priceUpdateFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixture f;
        const std::vector<TerritoryWriteOutcome> outcomes = f.write(subscriptionEntity(), c.rows);
        ASSERT_EQ(outcomes.size(), c.answersARow ? 1U : 0U);
        if (c.answersARow) {
            EXPECT_EQ(outcomes[0].iso3Code, "JPN");
            EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
        }
        EXPECT_TRUE(f.requests("PATCH").empty());
        ASSERT_FALSE(f.h.quentra.calls().empty());
        // The last event is skipped when there were no rows, and failed when a row could not be
        // sent. Both are tagged with the Google platform.
        EXPECT_EQ(f.h.quentra.calls().back().event, c.lastEvent);
        EXPECT_EQ(f.h.quentra.calls().back().storePlatform, StorePlatform::google);
    }
}

// Google answers a refused PATCH for every region it carried: each is refused, by Google's own
// words; a write that cannot start sends nothing and says why.
TEST(GooglePriceWriting, ARefusedPatchRefusesItsRegionsAndABadIdSendsNothing)
{
    WriteFixture f;
    // The fake answers the next subscription PATCH with a permission error, and the row's cause
    // keeps its HTTP status, 403.
    f.h.server.failNext("PATCH", kSubscriptionPath, FakeGooglePlay::permissionDenied());
    std::vector<TerritoryWriteOutcome> outcomes = f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)});
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].state, WriteLineState::refused);
    EXPECT_EQ(outcomes[0].cause, (FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 403}));
    EXPECT_EQ(f.events(), (std::vector{QuentraEvent::priceUpdateStarted, QuentraEvent::priceUpdateFailed}));

    // The same fixture then writes with an id of only two "|" parts. Parsing fails before any
    // request, and the row is notAttempted with the parse message.
    PricingEntity badId = subscriptionEntity();
    badId.id = "com.example.one|subscription";
    outcomes = f.write(badId, {row("US", "USA", "USD", 4.99, 5.99)});
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
    EXPECT_EQ(outcomes[0].reason, "Exception: Invalid entity ID format: com.example.one|subscription");
}

TEST(GooglePriceWriting, RepeatableRequestsAreRetriedAfterCappedWaits)
{
    using namespace std::chrono_literals;
    using Waits = std::vector<std::chrono::milliseconds>;
    const HttpResponse unavailable
        = FakeGooglePlay::apiError(503, "The service is currently unavailable.", "backendError");
    HttpResponse limitedForAnHour = FakeGooglePlay::quotaExceeded("123456789");
    limitedForAnHour.headers.emplace_back("Retry-After", "3600");
    struct Case {
        std::string name;
        bool subscription;  // else the one-time product, written with one PATCH and no POST
        std::string method;
        std::string path;
        std::vector<HttpResponse> refusals;
        int requests;
        Waits waits;
        bool written;
    };
    // A 503 PATCH waits 2s, then succeeds. A Retry-After of 3600 seconds is capped at a 60s wait.
    // Five 429s make five requests, with waits of 2, 4, 8 and 12 seconds between them, and the
    // fifth refusal stands. A GET waits 2s and then 5s. The conversion POST goes once, and its 503
    // fails the write.
    const std::vector<Case> cases{
        {"a 503 patch is sent again", false, "PATCH", kOneTimePatchPath, {unavailable}, 2, {2s}, true},
        {"a Retry-After of an hour waits a minute",
         false,
         "PATCH",
         kOneTimePatchPath,
         {limitedForAnHour},
         2,
         {60s},
         true},
        {"the fifth 429 in a row stands",
         false,
         "PATCH",
         kOneTimePatchPath,
         std::vector<HttpResponse>(5, FakeGooglePlay::quotaExceeded("123456789")),
         5,
         {2s, 4s, 8s, 12s},
         false},
        {"a read is retried", false, "GET", kOneTimeGetPath, {unavailable, unavailable}, 3, {2s, 5s}, true},
        {"a POST is never sent twice", true, "POST", kConvertPath, {unavailable}, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixture f;
        // Each queued refusal answers one matching request, after which the fake answers normally,
        // as the request counts in the table show.
        for (const HttpResponse& refusal : c.refusals) {
            f.h.server.failNext(c.method, c.path, refusal);
        }
        // Only the conversion case needs the subscription; the others use the one-time product,
        // which makes no POST.
        const std::vector<TerritoryWriteOutcome> outcomes = c.subscription
            ? f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)})
            : f.write(oneTimeEntity(), {row("US", "USA", "USD", 2, 2.49)});
        EXPECT_EQ(allWritten(outcomes), c.written);
        EXPECT_EQ(f.h.server.requestCount(c.method, c.path), c.requests);
        // The harness's sleeper records each requested wait, and the whole list is compared in
        // order.
        EXPECT_EQ(f.h.sleeper.waits(), c.waits);
    }
}

TEST(GooglePriceWriting, AnOperationWaitsFiveMinutesAtMost)
{
    using namespace std::chrono_literals;
    WriteFixture f;
    HttpResponse limited = FakeGooglePlay::quotaExceeded("123456789");
    limited.headers.emplace_back("Retry-After", "60");
    // The read before the write takes four minutes of retries, so the write may wait one more.
    for (int i = 0; i < 4; ++i) {
        f.h.server.failNext("GET", kOneTimeGetPath, limited);
    }
    for (int i = 0; i < 3; ++i) {
        f.h.server.failNext("PATCH", kOneTimePatchPath, limited);
    }

    // Four GET refusals wait 60s each, 240s in all, before the read succeeds. The first PATCH
    // refusal waits the last 60s, reaching the 300s limit. After the second PATCH refusal no wait
    // fits, so the third queued refusal is never used.
    const std::vector<TerritoryWriteOutcome> outcomes = f.write(oneTimeEntity(), {row("US", "USA", "USD", 2, 2.49)});
    ASSERT_EQ(outcomes.size(), 1U);
    // Google answered the last PATCH with its rate limit: a refusal, never a price it may hold.
    EXPECT_EQ(outcomes[0].state, WriteLineState::refused);
    EXPECT_EQ(outcomes[0].reasonCode, "rate_limited");

    EXPECT_EQ(f.h.sleeper.waits(), std::vector<std::chrono::milliseconds>(5, 60s));
    // Every wait, the read's too, is the product's write's own.
    EXPECT_EQ(f.h.sleeper.owners(), std::vector<std::string>(5, priceUpdateOperationId(oneTimeEntity())));
    // Two PATCHes went out, though three refusals were queued.
    EXPECT_EQ(f.h.server.requestCount("PATCH", kOneTimePatchPath), 2);
}

TEST(GooglePriceWriting, RegionsLeftWithoutTheirPriceAreNotAttempted)
{
    WriteFixture f;
    // The yearly plan sells only in the US.
    std::vector<TerritoryWriteOutcome> outcomes
        = f.write(subscriptionEntity("yearly"), {row("FR", "FRA", "EUR", 4.99, 5.49), row("BR", "BRA", "BRL", 20, 25)});
    ASSERT_EQ(outcomes.size(), 2U);
    EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
    EXPECT_EQ(outcomes[1].state, WriteLineState::notAttempted);
    EXPECT_TRUE(f.requests("PATCH").empty());
    EXPECT_EQ(f.events().back(), QuentraEvent::priceUpdateFailed);

    // The purchase option does not sell in Brazil: the others are written all the same.
    outcomes = f.write(oneTimeEntity(), {row("US", "USA", "USD", 2, 2.49), row("BR", "BRA", "BRL", 10, 12)});
    ASSERT_EQ(outcomes.size(), 2U);
    // Outcomes follow the rows' order, USA then BRA. The written row carries no reason or cause.
    EXPECT_EQ(outcomes[0], (TerritoryWriteOutcome{.iso3Code = "USA", .state = WriteLineState::written}));
    EXPECT_EQ(outcomes[1].iso3Code, "BRA");
    EXPECT_EQ(outcomes[1].state, WriteLineState::notAttempted);
    EXPECT_EQ(f.requests("PATCH").size(), 1U);
}

TEST(GooglePriceWriting, AdapterReportsWhatWasReallyWritten)
{
    WriteFixture f;
    // The adapter wraps the same client and clock and yields one row result per input row, in row
    // order.
    GoogleStorePriceUpdateResultAdapter adapter(f.h.client, f.h.clock);
    const std::vector<TerritoryPricing> rows{row("US", "USA", "USD", 2, 2.49), row("BR", "BRA", "BRL", 10, 12),
                                             row("KR", "KOR", "KRW", 1400, 1400)};
    // "op-1" is passed through as the operation id of this update.
    const StorePriceUpdateResult result = waitFor(adapter.updatePricesWithResult(oneTimeEntity(), "op-1", rows));
    ASSERT_EQ(result.rowResults.size(), 3U);
    EXPECT_EQ(result.rowResults[0].outcome, (WriteLineOutcome{.state = WriteLineState::written}));
    // BR is not offered: not attempted.
    EXPECT_EQ(result.rowResults[1].outcome.state, WriteLineState::notAttempted);
    // A row that was not attempted must carry a reason code.
    EXPECT_TRUE(result.rowResults[1].outcome.reasonCode);
    // KR was sent as the writer gave it, at its old price, which Google holds.
    EXPECT_EQ(result.rowResults[2].outcome, (WriteLineOutcome{.state = WriteLineState::written}));
}

// The last check before a PATCH: an amount outside Google's range in its currency, the top at the
// rate the review used, is refused naming the bound it crosses; the amounts just inside are sent.
TEST(GooglePriceRules, AnAmountOutsideTheRangeAtTheRateInUseIsRefusedNamingItsBound)
{
    struct Case {
        const char* name;
        const char* currency;
        std::optional<double> rate;
        double amount;
        std::optional<GoogleRangeRefusal> refusal;
    };
    // Both helpers build the same message and differ only in the code, which tells which bound was
    // crossed.
    const auto below = [](const char* shown, const char* range) {
        return GoogleRangeRefusal{.code = "price_below_store_range",
                                  .message = std::string("Cannot send the amount ") + shown
                                      + " to Google Play: a price there must lie between " + range + "."};
    };
    const auto above = [](const char* shown, const char* range) {
        return GoogleRangeRefusal{.code = "price_above_store_range",
                                  .message = std::string("Cannot send the amount ") + shown
                                      + " to Google Play: a price there must lie between " + range + "."};
    };
    // With a rate r, the top is 10000 × r in that currency: 0.853 gives 8530.00 EUR, 150 gives
    // 1500000 JPY, and 26300 gives 263000000 VND. The floor stays 0.01 or 1 depending on decimals
    // and is checked after rounding, so 0.004 USD shows as 0.00 while 0.5 JPY is taken.
    const std::vector<Case> cases{
        {"dollars below the cent", "USD", std::nullopt, 0.004, below("0.00 USD", "0.01 and 10000.00")},
        {"dollars at the cent", "USD", std::nullopt, 0.01, std::nullopt},
        {"dollars at the top", "USD", std::nullopt, 10'000.0, std::nullopt},
        {"dollars above the top", "USD", std::nullopt, 10'000.01, above("10000.01 USD", "0.01 and 10000.00")},
        {"euros below the cent", "eur", 0.853, 0.004, below("0.00 EUR", "0.01 and 8530.00")},
        {"euros at the cent", "EUR", 0.853, 0.01, std::nullopt},
        {"euros at the top at the rate", "EUR", 0.853, 8'530.0, std::nullopt},
        {"euros above the top at the rate", "EUR", 0.853, 8'530.01, above("8530.01 EUR", "0.01 and 8530.00")},
        {"euros a million at the rate", "EUR", 0.853, 853'000.0, above("853000.00 EUR", "0.01 and 8530.00")},
        {"yen below one", "JPY", 150.0, 0.4, below("0.40 JPY", "1 and 1500000")},
        {"yen at one", "JPY", 150.0, 0.5, std::nullopt},
        {"yen at the top at the rate", "JPY", 150.0, 1'500'000.0, std::nullopt},
        {"yen above the top at the rate", "JPY", 150.0, 1'500'001.0, above("1500001.00 JPY", "1 and 1500000")},
        {"dong below one", "VND", 26'300.0, 0.49, below("0.49 VND", "1 and 263000000")},
        {"dong at the top at the rate", "VND", 26'300.0, 263'000'000.0, std::nullopt},
        {"dong above the top at the rate", "VND", 26'300.0, 26'300'000'000.0,
         above("26300000000.00 VND", "1 and 263000000")},
        {"yen without a rate: the bound of any currency", "JPY", std::nullopt, 150'000'000.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // priceToMoney must throw exactly when googleRangeRefusal returns a refusal, so the two
        // checks agree on every case.
        EXPECT_EQ(googleRangeRefusal(c.currency, c.amount, c.rate), c.refusal);
        if (c.refusal) {
            EXPECT_THROW((void)priceToMoney(c.currency, c.amount, c.rate), ArgumentError);
        } else {
            EXPECT_NO_THROW((void)priceToMoney(c.currency, c.amount, c.rate));
        }
    }
    // The rate lookup ignores case, and a zero rate reads as no rate, the same as a missing
    // currency.
    EXPECT_EQ(usdRateOf({{"EUR", 0.853}, {"XXX", 0.0}}, "eur"), 0.853);
    EXPECT_EQ(usdRateOf({{"EUR", 0.853}, {"XXX", 0.0}}, "XXX"), std::nullopt);
    EXPECT_EQ(usdRateOf({{"EUR", 0.853}}, "JPY"), std::nullopt);
}

// A caller that skipped the review still sends no price outside the range: the region keeps its
// price in the PATCH (or no PATCH goes when none is left) and its line is not sent, with the
// bound it crosses as its code, never as a failure to try again.
TEST(GooglePriceWriting, APriceOutsideTheRangeIsNeverSentAndItsLineSaysWhichBound)
{
    // KRW at 1400 per dollar puts the won top at 14000000, so 14000001 is one won over it.
    const std::map<std::string, double> rates{{"EUR", 0.9}, {"JPY", 150.0}, {"KRW", 1'400.0}};
    const WriteLineOutcome written{.state = WriteLineState::written};
    const WriteLineOutcome tooHigh{.state = WriteLineState::notAttempted, .reasonCode = "price_above_store_range"};
    const WriteLineOutcome tooLow{.state = WriteLineState::notAttempted, .reasonCode = "price_below_store_range"};
    struct Case {
        const char* name;
        PricingEntity entity;
        std::vector<TerritoryPricing> rows;
        std::vector<WriteLineOutcome> outcomes;
        std::size_t patches;
        // Region → units the PATCH carries (or the store keeps, where no PATCH went).
        std::map<std::string, std::string> units;
    };
    // JP's 1500001 is above 150 × 10000 = 1500000, and DE's 0.004 rounds below 0.01. Both keep
    // their stored prices in the PATCH, 800 units and 9 units, while US goes to 5. When every row
    // is out of range, no PATCH goes at all.
    const std::vector<Case> cases{
        {"subscription: yen above the top, euros below the cent, dollars in range",
         subscriptionEntity(),
         {row("US", "USA", "USD", 4.99, 5.99), row("JP", "JPN", "JPY", 800, 1'500'001),
          row("DE", "DEU", "EUR", 9.49, 0.004)},
         {written, tooHigh, tooLow},
         1,
         {{"US", "5"}, {"JP", "800"}, {"DE", "9"}}},
        {"subscription: dollars above the top, nothing left to send",
         subscriptionEntity(),
         {row("US", "USA", "USD", 4.99, 10'000.01)},
         {tooHigh},
         0,
         {{"US", "4"}}},
        {"one-time product: won above the top at the rate, dollars in range",
         oneTimeEntity(),
         {row("KR", "KOR", "KRW", 1400, 14'000'001), row("US", "USA", "USD", 2, 2.49)},
         {tooHigh, written},
         1,
         {{"KR", "1400"}, {"US", "2"}}},
        {"one-time product: dollars below the cent",
         oneTimeEntity(),
         {row("US", "USA", "USD", 2, 0.001)},
         {tooLow},
         0,
         {{"US", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixture f;
        GoogleStorePriceUpdateResultAdapter adapter(f.h.client, f.h.clock);
        // The rates reach the range check through the adapter, which is the path these
        // expectations depend on.
        const StorePriceUpdateResult result = waitFor(adapter.updatePricesWithResult(c.entity, "op-1", c.rows, rates));
        std::vector<WriteLineOutcome> outcomes;
        for (const StorePriceUpdateRowResult& line : result.rowResults) {
            outcomes.push_back(line.outcome);
        }
        EXPECT_EQ(outcomes, c.outcomes);
        const std::vector<FakeAscRequest> patches = f.requests("PATCH");
        ASSERT_EQ(patches.size(), c.patches);
        const bool subscription = c.entity.type == EntityType::subscription;
        // With no PATCH the stored resource is checked instead, showing that its prices were left
        // as they were.
        const Json body = patches.empty() ? (subscription ? f.h.server.subscription(kPackage, "premium")
                                                          : f.h.server.oneTimeProduct(kPackage, "coins"))
                                          : patches[0].jsonBody();
        // The subscription's prices live in the monthly plan's regionalConfigs. The one-time
        // product's prices live in the legacy option's regionalPricingAndAvailabilityConfigs.
        const Json& configs = subscription
            ? body.at("basePlans").at(0).at("regionalConfigs")
            : body.at("purchaseOptions").at(1).at("regionalPricingAndAvailabilityConfigs");
        for (const auto& [region, units] : c.units) {
            SCOPED_TRACE(region);
            EXPECT_EQ(priceOf(configs, region).at("units"), units);
        }
    }
}

// A PATCH whose answer never came (a time-out, a dropped connection) may have been applied: the
// product is read back once, and each region is written where Google shows the price sent,
// not held, with the lost answer's cause, where it does not (never refused: Google may never have
// read it), and not known where the read fails too.
// An HTTP answer is Google's word and is not read back.
TEST(GooglePriceWriting, APatchWhoseAnswerWasLostIsSettledByReadingThePricesBack)
{
    using Codes = std::vector<WriteLineOutcome>;  // per row
    const WriteLineOutcome confirmed{.state = WriteLineState::written};
    const WriteLineOutcome unknownTimedOut{.state = WriteLineState::unknown, .reasonCode = "timeout"};
    const WriteLineOutcome timedOut{.state = WriteLineState::notHeld, .reasonCode = "timeout"};
    const WriteLineOutcome dropped{.state = WriteLineState::notHeld, .reasonCode = "network_unavailable"};
    const WriteLineOutcome serverError{.state = WriteLineState::refused, .reasonCode = "store_server_error"};
    // The applied variants let the PATCH take effect but lose its answer. The notApplied ones fail
    // the PATCH with a transport error. failed500 refuses the PATCH three times over.
    enum class Patch {
        answered,
        appliedThenTimedOut,
        appliedThenDropped,
        appliedThenReadFails,
        notAppliedDropped,
        notAppliedTimedOut,
        failed500
    };
    struct Product {
        std::string name;
        PricingEntity entity;
        std::string patchPath;
        std::string readPath;
        // The first row changes the price; the second asks for the price the store already has
        // (its old price is stale), so it is in the PATCH unchanged.
        std::vector<TerritoryPricing> rows;
        std::string changedRegion;
        Json sentPrice;
    };
    // Each product pairs a changed US row with a row whose new price the store already holds. That
    // second row reads back as written even when the PATCH never landed.
    const std::vector<Product> products{
        {"subscription",
         subscriptionEntity(),
         kSubscriptionPath,
         kSubscriptionPath,
         {row("US", "USA", "USD", 4.99, 5.99), row("JP", "JPN", "JPY", 700, 800)},
         "US",
         FakeGooglePlay::money("USD", 5, 990000000)},
        {"one-time product",
         oneTimeEntity(),
         kOneTimePatchPath,
         kOneTimeGetPath,
         {row("US", "USA", "USD", 2, 2.49), row("KR", "KOR", "KRW", 1300, 1400)},
         "US",
         FakeGooglePlay::money("USD", 2, 490000000)},
    };
    struct Case {
        std::string name;
        Patch patch;
        Codes codes;
        int reads;  // GETs of the product, the one before the write included
        bool applied;
    };
    const std::vector<Case> cases{
        {"answered 200", Patch::answered, {confirmed, confirmed}, 1, true},
        {"applied, then timed out; read back", Patch::appliedThenTimedOut, {confirmed, confirmed}, 2, true},
        {"applied, then dropped; read back", Patch::appliedThenDropped, {confirmed, confirmed}, 2, true},
        {"applied, then dropped; the read fails too",
         Patch::appliedThenReadFails,
         {{.state = WriteLineState::unknown, .reasonCode = "network_unavailable"},
          {.state = WriteLineState::unknown, .reasonCode = "network_unavailable"}},
         2,
         true},
        {"not applied, dropped; old prices read back", Patch::notAppliedDropped, {dropped, confirmed}, 2, false},
        {"not applied, timed out; old prices read back", Patch::notAppliedTimedOut, {timedOut, confirmed}, 2, false},
        {"answered 500", Patch::failed500, {serverError, serverError}, 1, false},
    };
    const std::string timeoutText = "Request to https://androidpublisher.test timed out after 30000 ms";
    const std::string dropText = "Network error for https://androidpublisher.test: remote host closed the connection";
    for (const Product& product : products) {
        for (const Case& c : cases) {
            SCOPED_TRACE(product.name + ": " + c.name);
            WriteFixture f;
            switch (c.patch) {
            case Patch::answered:
                break;
            case Patch::appliedThenTimedOut:
                f.h.server.loseAnswerOfNext("PATCH", product.patchPath, HttpError::Kind::timeout, timeoutText);
                break;
            case Patch::appliedThenDropped:
                f.h.server.loseAnswerOfNext("PATCH", product.patchPath, HttpError::Kind::network, dropText);
                break;
            case Patch::appliedThenReadFails:
                f.h.server.loseAnswerOfNext("PATCH", product.patchPath, HttpError::Kind::network, dropText);
                // The read back fails with a timeout, so the rows stay unknown.
                f.h.server.failNextWithTransportError("GET", product.readPath, HttpError::Kind::timeout, timeoutText,
                                                      1);
                break;
            case Patch::notAppliedDropped:
                f.h.server.failNextWithTransportError("PATCH", product.patchPath, HttpError::Kind::network, dropText);
                break;
            case Patch::notAppliedTimedOut:
                f.h.server.failNextWithTransportError("PATCH", product.patchPath, HttpError::Kind::timeout,
                                                      timeoutText);
                break;
            case Patch::failed500:
                for (int i = 0; i < 3; ++i) {  // the first answer and both retries
                    f.h.server.failNext("PATCH", product.patchPath,
                                        FakeGooglePlay::apiError(500, "Internal error encountered.", "backendError"));
                }
                break;
            }
            GoogleStorePriceUpdateResultAdapter adapter(f.h.client, f.h.clock);
            const StorePriceUpdateResult result
                = waitFor(adapter.updatePricesWithResult(product.entity, "op-1", product.rows));

            ASSERT_EQ(result.rowResults.size(), c.codes.size());
            for (std::size_t i = 0; i < c.codes.size(); ++i) {
                SCOPED_TRACE(result.rowResults[i].iso3Code);
                EXPECT_EQ(result.rowResults[i].outcome, c.codes[i]);
            }
            EXPECT_EQ(f.h.server.requestCount("GET", product.readPath), c.reads);
            // Never a second write over what the user has not seen.
            EXPECT_EQ(f.h.server.requestCount("PATCH", product.patchPath), c.patch == Patch::failed500 ? 3 : 1);
            const Json stored = product.entity.type == EntityType::subscription
                ? f.h.server.subscription(kPackage, "premium").at("basePlans").at(0).at("regionalConfigs")
                : f.h.server.oneTimeProduct(kPackage, "coins")
                      .at("purchaseOptions")
                      .at(1)
                      .at("regionalPricingAndAvailabilityConfigs");
            // Whether the changed region's stored price equals the Money sent tells which cases
            // really applied the PATCH.
            EXPECT_EQ(priceOf(stored, product.changedRegion) == product.sentPrice, c.applied);
        }
    }
}

// The read back compares the Money sent, to Google's precision: a price only near the one sent,
// or in another currency, is not the one written, and fails only its own region.
TEST(GooglePriceWriting, AReadBackShowingAnotherPriceFailsOnlyThatRegion)
{
    const struct {
        std::string name;
        Json koreanPrice;  // what the read shows for KR; 1500 KRW was sent
    } cases[] = {
        {"a won off", FakeGooglePlay::money("KRW", 1499)},
        {"the amount in another currency", FakeGooglePlay::money("USD", 1500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixture f;
        // This PATCH takes effect, but its answer is lost to a timeout.
        f.h.server.loseAnswerOfNext("PATCH", kOneTimePatchPath, HttpError::Kind::timeout, "timed out");
        // Another edit lands between the lost answer and the read.
        Json edited = f.h.server.oneTimeProduct(kPackage, "coins");
        // The read back returns an edited copy: US at exactly the sent 2.49, and KR at the case's
        // price.
        Json& configs = edited["purchaseOptions"][1]["regionalPricingAndAvailabilityConfigs"];
        configs[0]["price"] = FakeGooglePlay::money("USD", 2, 490000000);
        configs[1]["price"] = c.koreanPrice;
        // A 200 answer carrying the edited product is queued for the read back GET.
        f.h.server.failNext("GET", kOneTimeGetPath, FakeGooglePlay::jsonResponse(200, edited), 1);
        const std::vector<TerritoryWriteOutcome> outcomes
            = f.write(oneTimeEntity(), {row("US", "USA", "USD", 2, 2.49), row("KR", "KOR", "KRW", 1400, 1500)});
        ASSERT_EQ(outcomes.size(), 2U);
        EXPECT_EQ(outcomes[0], (TerritoryWriteOutcome{.iso3Code = "USA", .state = WriteLineState::written}));
        // KR is notHeld with the timeout cause while US is written. The one mismatched region
        // makes the update's event a failure.
        EXPECT_EQ(outcomes[1].state, WriteLineState::notHeld);
        EXPECT_EQ(outcomes[1].cause, (FailureCause{.kind = FailureKind::timeout}));
        EXPECT_EQ(f.events().back(), QuentraEvent::priceUpdateFailed);
    }
}

// A connection that could not be opened sent nothing: no region was attempted, with nothing to read.
TEST(GooglePriceWriting, ARefusedConnectionSendsNothingAndReadsNothing)
{
    WriteFixture f;
    f.h.server.failNextWithTransportError("PATCH", kSubscriptionPath, HttpError::Kind::connection,
                                          "Could not open a connection to https://androidpublisher.test: refused");
    const std::vector<TerritoryWriteOutcome> outcomes
        = f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)});
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
    EXPECT_EQ(outcomes[0].cause, (FailureCause{.kind = FailureKind::network}));
    // The only GET is the one before the write: a connection that never opened is not read back.
    EXPECT_EQ(f.h.server.requestCount("GET", kSubscriptionPath), 1);
}

TEST(GooglePriceWriting, StaleRegionsVersionIsRefetchedOnce)
{
    WriteFixture f;
    // The product was last written under 2022/02, which Google no longer takes.
    f.h.server.setRegionsVersions("2025/01", "2025/01");
    f.write(oneTimeEntity(), {row("US", "USA", "USD", 2, 2.49)});
    std::vector<FakeAscRequest> patches = f.requests("PATCH");
    // The first PATCH, under the product's stored version, is refused. One conversion POST then
    // supplies a fresh version, and the second PATCH succeeds.
    ASSERT_EQ(patches.size(), 2U);
    EXPECT_EQ(patches[0].queryValue("regionsVersion.version"), "2022/02");
    EXPECT_EQ(patches[1].queryValue("regionsVersion.version"), "2025/01");
    EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), 1);

    // A refusal of the fresh version too refuses the write.
    f.h.server.setRegionsVersions("2025/02", "2026/01");
    // The subscription adds two PATCHes, taking the count from 2 to 4. Both are refused and no
    // third is sent, so the write fails.
    EXPECT_FALSE(allWritten(f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)})));
    EXPECT_EQ(f.requests("PATCH").size(), 4U);
    EXPECT_EQ(f.events().back(), QuentraEvent::priceUpdateFailed);
}

TEST(GooglePriceWriting, AVersionConflictNamedInTheErrorDetailsRefreshesTheVersionOnce)
{
    struct Case {
        std::string name;
        HttpResponse refusal;
        bool retried;
    };
    // Only a refusal whose details name the regions version starts a refresh, which means one more
    // conversion POST and one more PATCH. A plain 400 with the same message is final after one
    // PATCH.
    const std::vector<Case> cases{
        {"details name the version", FakeGooglePlay::regionsVersionRefused("Request contains an invalid argument."),
         true},
        {"a 400 about something else",
         FakeGooglePlay::apiError(400, "Request contains an invalid argument.", "badRequest"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixture f;
        f.h.server.failNext("PATCH", kSubscriptionPath, c.refusal);
        EXPECT_EQ(allWritten(f.write(subscriptionEntity(), {row("US", "USA", "USD", 4.99, 5.99)})), c.retried);
        // A write that ends in a refusal still counts only the attempts listed, never a further
        // retry.
        EXPECT_EQ(f.requests("PATCH").size(), c.retried ? 2U : 1U);
        EXPECT_EQ(f.h.server.requestCount("POST", kConvertPath), c.retried ? 2 : 1);
    }
}

TEST(FakeGooglePlayWrites, IgnoresOutputOnlyMembersAsGoogleDoes)
{
    WriteFixture f;
    waitFor(f.h.client.getPublisherClient(kConnection));  // registers a token
    f.h.server.stopRecording();
    // The bodies are the stored resources with output-only members altered: one base plan's state
    // changed and another's removed, an option's state set to DRAFT, and a regionsVersion member
    // added to the body.
    Json subscriptionBody = f.h.server.subscription(kPackage, "premium");
    subscriptionBody["basePlans"][0]["state"] = "INACTIVE";
    subscriptionBody["basePlans"][1].erase("state");
    Json productBody = f.h.server.oneTimeProduct(kPackage, "coins");
    productBody["purchaseOptions"][1]["state"] = "DRAFT";
    productBody["regionsVersion"] = Json{{"version", "2021/01"}};
    const std::string base = GoogleClientHarness::testEndpoints().androidPublisherBaseUrl;
    const std::string token = "Bearer ya29.fake-access-token-1";
    for (const auto& [path, body] :
         {std::pair{std::string(kSubscriptionPath) + "?updateMask=basePlans", subscriptionBody},
          std::pair{std::string(kOneTimePatchPath) + "?updateMask=purchaseOptions", productBody}}) {
        // %2F is the encoded "/" inside the version value.
        HttpRequest request{.method = "PATCH",
                            .url = base + path + "&regionsVersion.version=2022%2F02",
                            .headers = {{"Authorization", token}},
                            .body = compactText(body)};
        EXPECT_EQ(waitFor(f.h.server.send(std::move(request))).status, 200);
    }

    // The states stay ACTIVE, and the stored regionsVersion follows the query parameter, not the
    // body.
    const Json subscription = f.h.server.subscription(kPackage, "premium");
    EXPECT_EQ(subscription.at("basePlans").at(0).at("state"), "ACTIVE");
    EXPECT_EQ(subscription.at("basePlans").at(1).at("state"), "ACTIVE");
    const Json product = f.h.server.oneTimeProduct(kPackage, "coins");
    EXPECT_EQ(product.at("purchaseOptions").at(1).at("state"), "ACTIVE");
    EXPECT_EQ(product.at("regionsVersion"), (Json{{"version", "2022/02"}}));
}

TEST(FakeGooglePlayWrites, RefusesPatchesGoogleRefuses)
{
    WriteFixture f;
    waitFor(f.h.client.getPublisherClient(kConnection));  // registers a token
    f.h.server.stopRecording();
    // Each variant breaks one rule on a copy of the stored body. Per the fixture, regionalConfigs
    // index 1 is JP and index 2 is DE.
    const Json body = f.h.server.subscription(kPackage, "premium");
    Json wrongCurrency = body;
    wrongCurrency["basePlans"][0]["regionalConfigs"][1]["price"] = FakeGooglePlay::money("USD", 5);
    Json numericUnits = body;
    numericUnits["basePlans"][0]["regionalConfigs"][0]["price"]["units"] = 5;
    Json unknownMember = body;
    unknownMember["basePlans"][0]["regionalConfigs"][0]["priceMicros"] = "4990000";
    Json yenCents = body;
    // JPY may carry no nanos, EUR nanos must be whole cents (9.495 is not), and a zero price is
    // refused.
    yenCents["basePlans"][0]["regionalConfigs"][1]["price"] = FakeGooglePlay::money("JPY", 800, 500000000);
    Json tenthsOfCents = body;
    tenthsOfCents["basePlans"][0]["regionalConfigs"][2]["price"] = FakeGooglePlay::money("EUR", 9, 495000000);
    Json free = body;
    free["basePlans"][0]["regionalConfigs"][2]["price"] = FakeGooglePlay::money("EUR", 0);
    const std::string base = GoogleClientHarness::testEndpoints().androidPublisherBaseUrl + kSubscriptionPath;
    // All cases share one fixture and are sent in order. The two 200 cases send the stored body
    // unchanged. The camel-case oneTimeProducts path is not a PATCH route on the fake, so it
    // answers 404.
    const struct {
        std::string name;
        std::string url;
        Json body;
        int status;
    } cases[] = {
        {"no mask", base + "?regionsVersion.version=2022%2F02", body, 400},
        {"unknown mask", base + "?updateMask=prices&regionsVersion.version=2022%2F02", body, 400},
        {"no version", base + "?updateMask=basePlans", body, 400},
        {"future version", base + "?updateMask=basePlans&regionsVersion.version=2030%2F01", body, 400},
        {"currency of another region", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", wrongCurrency,
         400},
        {"units as a number", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", numericUnits, 400},
        {"member Google does not know", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", unknownMember,
         400},
        {"unknown query parameter", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02&force=true", body,
         400},
        {"yen with decimals", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", yenCents, 400},
        {"a fraction of a cent", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", tenthsOfCents, 400},
        {"a price of nothing", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", free, 400},
        {"latency tolerance Google does not know",
         base + "?updateMask=basePlans&regionsVersion.version=2022%2F02&latencyTolerance=RELAXED", body, 400},
        {"good with Google's optional parameters",
         base
             + "?updateMask=basePlans&regionsVersion.version=2022%2F02&latencyTolerance="
               "PRODUCT_UPDATE_LATENCY_TOLERANCE_LATENCY_TOLERANT&prettyPrint=false",
         body, 200},
        {"upper-case one-time path",
         GoogleClientHarness::testEndpoints().androidPublisherBaseUrl + std::string(kPublisher)
             + "/oneTimeProducts/coins?updateMask=purchaseOptions&regionsVersion.version=2022%2F02",
         f.h.server.oneTimeProduct(kPackage, "coins"), 404},
        {"good", base + "?updateMask=basePlans&regionsVersion.version=2022%2F02", body, 200},
    };
    const std::string token = "Bearer ya29.fake-access-token-1";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request{
            .method = "PATCH", .url = c.url, .headers = {{"Authorization", token}}, .body = compactText(c.body)};
        // Only the status is compared; each case sends the same bearer token, so authentication
        // never decides the outcome.
        EXPECT_EQ(waitFor(f.h.server.send(std::move(request))).status, c.status);
    }
}

}  // namespace
}  // namespace ferrolin
