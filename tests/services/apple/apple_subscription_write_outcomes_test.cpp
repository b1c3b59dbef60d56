// What a subscription write reports for every territory, from the store's answers through the
// result adapter to the row results the editor, the history and the card read: the writer decides
// what happened and the adapter maps it without deciding again.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_subscription_prices.h"
#include "foundation/json.h"
#include "models/pricing_models.h"
#include "models/store_price_update_result.h"
#include "models/write_outcome_codes.h"
#include "services/apple/subscription_writer_test_support.h"
#include "services/http/http_error.h"
#include "services/store_price_update_result_adapters.h"

namespace ferrolin::subscription_write_outcome_tests {
namespace {

using subscription_writer_test::kEntityId;
using subscription_writer_test::row;
using subscription_writer_test::WriteResult;
using subscription_writer_test::WriterRig;

// FRA, DEU and ITA are written one by one, then ESP, AUT and BEL in one batch.
const std::vector<std::string> kTerritories{"FRA", "DEU", "ITA", "ESP", "AUT", "BEL"};
constexpr const char* kFutureDay = "2026-06-01";
constexpr const char* kRemovalFailed = "Subscription UPFRONT: deleted 0 of 1 scheduled App Store price change(s).";

// Every territory sells its UPFRONT plan at 110 with 130 scheduled from kFutureDay; DEU also sells
// the MONTHLY commitment at 12 with 14 scheduled. Every row raises the price to 120 (DEU's
// MONTHLY price becomes 12.99).
struct OutcomeRig : WriterRig {
    OutcomeRig()
    {
        std::map<std::string, std::vector<double>> ladders;
        for (const std::string& territory : kTerritories) {
            store.addPrice("current-" + territory, territory, "UPFRONT", 110, "2025-01-01");
            store.addPrice("future-" + territory, territory, "UPFRONT", 130, kFutureDay);
            ladders[territory] = {10.0, 12.99, 13.49, 14.99, 110.0, 120.0, 130.0};
        }
        store.addPrice("deu-monthly", "DEU", "MONTHLY", 12, "2025-01-01");
        store.addPrice("deu-monthly-next", "DEU", "MONTHLY", 14, kFutureDay);
        store.addPlanAvailability("UPFRONT", kTerritories);
        store.addPlanAvailability("MONTHLY", {"DEU"});
        setStaticLadders(ladders);
    }

    [[nodiscard]] std::vector<TerritoryPricing> rows() const
    {
        std::vector<TerritoryPricing> result;
        for (const std::string& territory : kTerritories) {
            result.push_back(row(territory, 110, 120));
        }
        return result;
    }

    // The scheduled prices the store still holds, by id.
    [[nodiscard]] std::vector<std::string> scheduledLeft() const
    {
        std::vector<std::string> ids;
        for (const Json& price : store.prices()) {
            if (price.at("attributes").value("startDate", "") == kFutureDay) {
                ids.push_back(price.at("id").get<std::string>());
            }
        }
        std::ranges::sort(ids);
        return ids;
    }
};

// Written, from the first day the store takes at the rig's clock, with the code it carries.
StorePriceUpdateRowResult taken(const std::string& territory, std::optional<std::string_view> code = std::nullopt)
{
    return StorePriceUpdateRowResult{.iso3Code = territory,
                                     .status = StorePriceUpdateRowStatus::succeeded,
                                     .errorCode = code ? std::optional(std::string(*code)) : std::nullopt,
                                     .retryable = false,
                                     .startDate = DateTime::utc(2026, 3, 2)};
}

// Not written: failed, or not attempted, with its code.
StorePriceUpdateRowResult unwritten(StorePriceUpdateRowStatus status, const std::string& territory,
                                    const std::string& code)
{
    return StorePriceUpdateRowResult{
        .iso3Code = territory, .status = status, .errorCode = code, .retryable = false, .startDate = std::nullopt};
}

StorePriceUpdateRowResult notReached(const std::string& territory, const std::string& code)
{
    return unwritten(StorePriceUpdateRowStatus::notAttempted, territory, code);
}

StorePriceUpdateRowResult refused(const std::string& territory, const std::string& code)
{
    return unwritten(StorePriceUpdateRowStatus::failed, territory, code);
}

// FRA's POST goes out, and its answer never comes back: the connection drops on the way.
void loseTheAnswerToFrance(OutcomeRig& rig)
{
    rig.harness.server.enqueueTransportError("POST", "/v1/subscriptionPrices", HttpError::Kind::network,
                                             "Connection closed before the answer was complete");
}

TEST(AppleSubscriptionWriteOutcomes, EveryTerritoryIsReportedAsTheStoreLeftIt)
{
    struct Case {
        std::string name;
        std::function<void(OutcomeRig&)> fault;
        std::string error;
        std::vector<StorePriceUpdateRowResult> rows;
        std::vector<std::string> scheduledLeft;
    };
    const std::vector<Case> cases{
        {"all taken",
         [](OutcomeRig&) {},
         "",
         {taken("FRA"), taken("DEU"), taken("ITA"), taken("ESP"), taken("AUT"), taken("BEL")},
         {}},
        // The store holds ITA's new price and the scheduled one that should have gone: ITA is
        // written with a warning, and the write ends there.
        {"scheduled removal fails after the write",
         [](OutcomeRig& rig) { rig.harness.server.failNext("DELETE", "/v1/subscriptionPrices/future-ITA", 500, 3); },
         kRemovalFailed,
         {taken("FRA"), taken("DEU"), taken("ITA", kScheduledPriceKeptCode), notReached("ESP", "store_server_error"),
          notReached("AUT", "store_server_error"), notReached("BEL", "store_server_error")},
         {"future-AUT", "future-BEL", "future-ESP", "future-ITA"}},
        // DEU's UPFRONT price stands, its scheduled one removed; its MONTHLY plan keeps what it had.
        {"second plan refused",
         [](OutcomeRig& rig) { rig.store.refuseNextPrices("DEU", "MONTHLY"); },
         "",
         {taken("FRA"), taken("DEU", kMonthlyPriceRefusedCode), taken("ITA"), taken("ESP"), taken("AUT"), taken("BEL")},
         {"deu-monthly-next"}},
        // The network goes away while DEU's scheduled price is being removed: every territory after
        // it keeps its price, not attempted for the reason that stopped the write.
        {"write cut off mid-way",
         [](OutcomeRig& rig) {
             for (int attempt = 0; attempt < 3; ++attempt) {
                 rig.harness.server.enqueueTransportError("DELETE", "/v1/subscriptionPrices/future-DEU",
                                                          HttpError::Kind::network, "Connection reset by peer");
             }
         },
         kRemovalFailed,
         {taken("FRA"), taken("DEU", kScheduledPriceKeptCode), notReached("ITA", "network_unavailable"),
          notReached("ESP", "network_unavailable"), notReached("AUT", "network_unavailable"),
          notReached("BEL", "network_unavailable")},
         {"deu-monthly-next", "future-AUT", "future-BEL", "future-DEU", "future-ESP", "future-ITA"}},
        // No connection to the store can be opened: FRA's price never left, and the write ends.
        {"store out of reach",
         [](OutcomeRig& rig) {
             rig.harness.server.enqueueTransportError("POST", "/v1/subscriptionPrices", HttpError::Kind::connection,
                                                      "Connection refused");
         },
         "Connection refused",
         {notReached("FRA", "network_unavailable"), notReached("DEU", "network_unavailable"),
          notReached("ITA", "network_unavailable"), notReached("ESP", "network_unavailable"),
          notReached("AUT", "network_unavailable"), notReached("BEL", "network_unavailable")},
         {"deu-monthly-next", "future-AUT", "future-BEL", "future-DEU", "future-ESP", "future-FRA", "future-ITA"}},
        // The store took FRA's price but the answer was lost: reading back shows the price, so FRA
        // is written; its scheduled price was not removed while that was unknown.
        {"answer lost, the store holds the price",
         [](OutcomeRig& rig) {
             rig.store.addPrice("fra-taken", "FRA", "UPFRONT", 120, "2026-03-02");
             loseTheAnswerToFrance(rig);
         },
         "",
         {taken("FRA", kScheduledPriceKeptCode), taken("DEU"), taken("ITA"), taken("ESP"), taken("AUT"), taken("BEL")},
         {"future-FRA"}},
        // The price never reached the store: FRA failed for what lost the answer.
        {"answer lost, the store does not hold the price",
         loseTheAnswerToFrance,
         "App Store update partially failed: 5 succeeded, 1 failed. Failed territories: FRA.",
         {refused("FRA", "network_unavailable"), taken("DEU"), taken("ITA"), taken("ESP"), taken("AUT"), taken("BEL")},
         {"future-FRA"}},
        // Nothing can be read back either: FRA may hold its price, as every other territory does.
        {"answer lost, nothing can be read back",
         [](OutcomeRig& rig) {
             loseTheAnswerToFrance(rig);
             rig.harness.server.route(
                 "GET", "/v1/subscriptions/{id}/prices",
                 [](const FakeAscRequest&) { return FakeAppStoreConnect::storeErrorResponse(503); },
                 [](const FakeAscRequest& request) { return request.queryValue("filter[territory]").has_value(); });
         },
         "",
         {taken("FRA", kWrittenNotConfirmedCode), taken("DEU", kWrittenNotConfirmedCode),
          taken("ITA", kWrittenNotConfirmedCode), taken("ESP", kWrittenNotConfirmedCode),
          taken("AUT", kWrittenNotConfirmedCode), taken("BEL", kWrittenNotConfirmedCode)},
         {"future-FRA"}},
    };
    PricingEntity entity;
    entity.id = kEntityId;
    entity.type = EntityType::subscription;
    entity.platform = StorePlatform::apple;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeRig rig;
        c.fault(rig);
        const std::vector<TerritoryPricing> rows = rig.rows();

        const WriteResult result = rig.write(rows);

        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(AppleStorePriceUpdateResultAdapter::rowResults(entity, rows, result.outcomes, result.failure),
                  c.rows);
        EXPECT_EQ(rig.scheduledLeft(), c.scheduledLeft);
    }
}

}  // namespace
}  // namespace ferrolin::subscription_write_outcome_tests
