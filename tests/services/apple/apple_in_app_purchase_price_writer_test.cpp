#include "services/apple/apple_in_app_purchase_price_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"
#include "services/apple/apple_price_update_exception.h"

namespace ferrolin {
namespace {

constexpr const char* kPurchaseId = "6450000101";
constexpr const char* kEntityId = "com.example.app|inAppPurchase|6450000101";
constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";

TerritoryPricing row(const std::string& territory, const std::string& newPointId, double newPrice)
{
    TerritoryPricing pricing;
    pricing.countryCode = iso2ForIso3(territory).value_or(territory);
    pricing.iso3Code = territory;
    pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = 0.5};
    pricing.newPricePoint = ApplePricePoint{.id = newPointId, .customerPrice = newPrice};
    return pricing;
}

TerritoryWriteOutcome outcome(const std::string& territory, TerritoryWriteStatus status,
                              std::optional<std::string> reason = std::nullopt)
{
    return TerritoryWriteOutcome{.iso3Code = territory, .status = status, .reason = std::move(reason)};
}

struct WriteResult {
    std::vector<TerritoryWriteOutcome> outcomes;
    std::string error;
};

class AppleInAppPurchasePriceWriterTest : public ::testing::Test {
protected:
    WriteResult write(std::vector<TerritoryPricing> rows, DateTime start = DateTime::utc(2026, 3, 2))
    {
        PricingEntity entity;
        entity.id = kEntityId;
        entity.type = EntityType::inAppPurchase;
        WriteResult result;
        try {
            result.outcomes
                = waitFor(writer_.applyInAppPurchasePriceChanges(entity, harness_.token(), std::move(rows), start));
        } catch (const ApplePriceUpdateException& error) {
            result.outcomes = error.outcomes();
            result.error = error.what();
        }
        return result;
    }

    // The posted manual prices: local id, price point id, start date ("-" without attributes).
    struct Posted {
        std::string id;
        std::string pricePointId;
        std::string startDate;
        bool operator==(const Posted&) const = default;
    };
    static std::vector<Posted> posted(const Json& body)
    {
        std::vector<Posted> entries;
        for (const Json& price : body["included"]) {
            entries.push_back(Posted{
                .id = price["id"].get<std::string>(),
                .pricePointId = price["relationships"]["inAppPurchasePricePoint"]["data"]["id"].get<std::string>(),
                .startDate = price.contains("attributes") ? price["attributes"]["startDate"].get<std::string>() : "-"});
        }
        return entries;
    }

    std::string stamp() const
    {
        char buffer[32];
        const auto end
            = std::to_chars(buffer, buffer + sizeof buffer, harness_.clock.now().microsecondsSinceEpoch(), 16).ptr;
        return std::string(buffer, end);
    }

    AppleClientHarness harness_;  // now is 2026-03-01 12:00 UTC, 04:00 in US Pacific time
    FakeInAppPurchasePrices store_{harness_.server, kPurchaseId};
    AppleInAppPurchasePriceWriter writer_{harness_.transport(), harness_.clock};
};

TEST_F(AppleInAppPurchasePriceWriterTest, PostsCumulativeRequestsOfFiftyWithTheBaseTerritoryLast)
{
    std::vector<std::string> territories;
    for (const IsoCodePair& pair : iso2ToIso3) {
        if (pair.iso3 != "USA" && territories.size() < 119) {
            territories.emplace_back(pair.iso3);
        }
    }
    territories.insert(territories.begin() + 10, "USA");
    std::vector<TerritoryPricing> rows;
    for (const std::string& territory : territories) {
        store_.addPricePoint(territory, "10005", 4.99);
        rows.push_back(row(territory, store_.pricePointId(territory, "10005"), 4.99));
    }

    const WriteResult result = write(rows);

    EXPECT_EQ(result.error, "");
    ASSERT_EQ(result.outcomes.size(), 120U);
    EXPECT_TRUE(std::ranges::all_of(
        result.outcomes, [](const TerritoryWriteOutcome& o) { return o.status == TerritoryWriteStatus::written; }));
    const std::vector<Json> bodies = store_.postedBodies();
    ASSERT_EQ(bodies.size(), 3U);
    std::vector<std::size_t> sizes;
    for (const Json& body : bodies) {
        sizes.push_back(body["data"]["relationships"]["manualPrices"]["data"].size());
        EXPECT_EQ(body["data"]["relationships"]["manualPrices"]["data"].size(), body["included"].size());
        EXPECT_EQ(body["data"]["relationships"]["baseTerritory"]["data"]["id"], "USA");
        EXPECT_EQ(body["data"]["relationships"]["inAppPurchase"]["data"]["id"], kPurchaseId);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 100, 120}));

    const std::vector<Posted> second = posted(bodies[1]);
    const std::string firstTerritory = std::string(*iso2ForIso3(territories[0]));
    EXPECT_EQ(second.front().id, "${tmp-" + stamp() + "-50-" + firstTerritory + "}");
    EXPECT_TRUE(startsWith(second.back().id, "${tmp-" + stamp() + "-149-")) << second.back().id;

    const std::vector<Posted> last = posted(bodies[2]);
    EXPECT_EQ(last.back(),
              (Posted{.id = "${tmp-" + stamp() + "-219-US}",
                      .pricePointId = store_.pricePointId("USA", "10005"),
                      .startDate = "-"}));
    EXPECT_TRUE(std::all_of(last.begin(), last.end() - 1, [](const Posted& p) { return p.startDate == "2026-03-02"; }));
    EXPECT_EQ(bodies[2]["included"][0]["relationships"]["inAppPurchaseV2"]["data"],
              (Json{{"type", "inAppPurchases"}, {"id", kPurchaseId}}));
}

TEST_F(AppleInAppPurchasePriceWriterTest, ChoosesThePricePointByTierClosestPriceOrBuiltId)
{
    store_.addPricePoint("FRA", "10003", 1.19);
    store_.addPricePoint("FRA", "10004", 1.29);
    store_.addPricePoint("DEU", "10004", 1.29);
    struct Case {
        std::string name;
        TerritoryPricing row;
        std::optional<std::string> pricePointId;  // none: left out
    };
    const std::vector<Case> cases{
        {"the same tier wins even at another price", row("FRA", store_.pricePointId("FRA", "10003"), 1.49),
         store_.pricePointId("FRA", "10003")},
        {"without a tier the closest price within 0.01", row("FRA", "custom_1.285000", 1.285),
         store_.pricePointId("FRA", "10004")},
        {"0.02 from every price is left out", row("FRA", "custom_1.310000", 1.31), std::nullopt},
        {"an unlisted territory gets an id built from the tier", row("ITA", store_.pricePointId("ITA", "10009"), 1.99),
         store_.pricePointId("ITA", "10009")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = store_.postedBodies().size();
        const WriteResult result = write({c.row, row("DEU", store_.pricePointId("DEU", "10004"), 1.29)});
        const std::vector<Json> bodies = store_.postedBodies();
        ASSERT_EQ(bodies.size(), before + 1);
        const std::vector<Posted> entries = posted(bodies.back());
        if (c.pricePointId) {
            EXPECT_EQ(result.error, "");
            ASSERT_EQ(entries.size(), 2U);
            EXPECT_EQ(entries[0].pricePointId, *c.pricePointId);
        } else {
            EXPECT_EQ(result.error,
                      "App Store update partially failed: 1 succeeded, 1 failed. Failed territories: FRA.");
            EXPECT_EQ(result.outcomes,
                      (std::vector<TerritoryWriteOutcome>{outcome("FRA", TerritoryWriteStatus::notAttempted,
                                                                  "Could not resolve the price point for FRA."),
                                                          outcome("DEU", TerritoryWriteStatus::written)}));
            EXPECT_EQ(entries.size(), 1U);
        }
    }
}

TEST_F(AppleInAppPurchasePriceWriterTest, AnUnreadableScheduleTakesTheBaseTerritoryFromTheFirstRow)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        harness_.server.enqueue("GET", std::string(kSchedulesPath) + "/" + store_.scheduleId(),
                                FakeAppStoreConnect::errorResponse(503, "UNAVAILABLE", "Unavailable", "Later."));
    }
    for (const std::string territory : {"FRA", "USA"}) {
        store_.addPricePoint(territory, "10005", 4.99);
    }

    const WriteResult result = write(
        {row("FRA", store_.pricePointId("FRA", "10005"), 4.99), row("USA", store_.pricePointId("USA", "10005"), 4.99)});

    EXPECT_EQ(result.error, "");
    const std::vector<Json> bodies = store_.postedBodies();
    ASSERT_EQ(bodies.size(), 1U);
    EXPECT_EQ(bodies[0]["data"]["relationships"]["baseTerritory"]["data"]["id"], "FRA");
    // Outside the US "today" is the UTC date, 2026-03-01, so a start on 2026-03-02 lies ahead.
    EXPECT_EQ(posted(bodies[0]),
              (std::vector<Posted>{{.id = "${tmp-" + stamp() + "-0-US}",
                                    .pricePointId = store_.pricePointId("USA", "10005"),
                                    .startDate = "2026-03-02"},
                                   {.id = "${tmp-" + stamp() + "-1-FR}",
                                    .pricePointId = store_.pricePointId("FRA", "10005"),
                                    .startDate = "-"}}));
}

TEST_F(AppleInAppPurchasePriceWriterTest, FailedRequestsEndInAnErrorThatKeepsWhatWasWritten)
{
    std::vector<TerritoryPricing> rows;
    std::vector<std::string> territories;
    for (std::size_t i = 0; territories.size() < 60; ++i) {
        if (iso2ToIso3[i].iso3 != "USA") {
            territories.emplace_back(iso2ToIso3[i].iso3);
        }
    }
    for (const std::string& territory : territories) {
        store_.addPricePoint(territory, "10005", 4.99);
        rows.push_back(row(territory, store_.pricePointId(territory, "10005"), 4.99));
    }
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(
        403, "FORBIDDEN_ERROR", "This request is forbidden for security reasons", "The API key is not allowed.");
    // The first request (50 entries) is accepted, the second (all 60) refused.
    harness_.server.enqueue("POST", kSchedulesPath, FakeAppStoreConnect::jsonResponse(201, Json::object()));
    harness_.server.enqueue("POST", kSchedulesPath, refused);
    ScopedLogCapture log;

    const WriteResult result = write(rows);

    const std::string failure = "In-app purchase: failed to create manual price entries for 60 territories: "
                                "Failed to POST /v1/inAppPurchasePriceSchedules (HTTP 403). "
        + refused.body;
    std::vector<std::string> failedTerritories(territories.begin() + 50, territories.end());
    std::string list;
    for (const std::string& territory : failedTerritories) {
        list += (list.empty() ? "" : ", ") + territory;
    }
    EXPECT_EQ(result.error,
              "App Store update partially failed: 50 succeeded, 10 failed. Failed territories: " + list + ".");
    ASSERT_EQ(result.outcomes.size(), 60U);
    EXPECT_EQ(result.outcomes[49], outcome(territories[49], TerritoryWriteStatus::written));
    EXPECT_EQ(result.outcomes[50], outcome(territories[50], TerritoryWriteStatus::failed, failure));
    const std::vector<std::string> lines = log.sink().messages("AppleClient");
    EXPECT_NE(std::find(lines.begin(), lines.end(), failure), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "In-app purchase price schedule POST returned 403. Verify App Store Connect API key role "
                        "(App Manager/Admin) and Access to Paid Apps. Also ensure Paid Apps agreement/banking/tax "
                        "is active."),
              lines.end());
}

TEST_F(AppleInAppPurchasePriceWriterTest, NothingToWriteIsAnError)
{
    const std::vector<TerritoryPricing> rows{row("FRA", "custom_1.000000", 1.0)};
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string error;
    };
    const std::vector<Case> cases{
        {"no price point data", [] {},
         std::string("In-app purchase: no price point updates to apply for ") + kEntityId},
        {"no price schedule", [this] { store_.removeSchedule(); },
         std::string("In-app purchase: price schedule not found for IAP ") + kPurchaseId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const WriteResult result = write(rows);
        EXPECT_EQ(result.error, c.error);
        ASSERT_EQ(result.outcomes.size(), 1U);
        EXPECT_EQ(result.outcomes[0].status, TerritoryWriteStatus::notAttempted);
    }
    EXPECT_TRUE(store_.postedBodies().empty());

    PricingEntity unknown;
    unknown.id = "com.example.app|inAppPurchase|999";
    unknown.type = EntityType::inAppPurchase;
    try {
        waitFor(writer_.applyInAppPurchasePriceChanges(unknown, harness_.token(), rows, DateTime::utc(2026, 3, 2)));
        ADD_FAILURE() << "expected ApplePriceUpdateException";
    } catch (const ApplePriceUpdateException& error) {
        EXPECT_STREQ(error.what(),
                     "In-app purchase: could not resolve IAP in ASC for com.example.app|inAppPurchase|999");
    }
}

}  // namespace
}  // namespace ferrolin
