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

// Written, from the first day the store takes at the rig's clock.
StorePriceUpdateRowResult taken(const std::string& territory)
{
    return StorePriceUpdateRowResult{.iso3Code = territory,
                                     .planType = std::nullopt,
                                     .outcome = WriteLineOutcome{.state = WriteLineState::written},
                                     .retryable = false,
                                     .startDate = DateTime::utc(2026, 3, 2)};
}

// Written, with the scheduled UPFRONT price of 130 from kFutureDay still in place beside it.
StorePriceUpdateRowResult takenKeepingScheduled(const std::string& territory)
{
    StorePriceUpdateRowResult row = taken(territory);
    row.outcome.note = WriteLineNote{
        .code = std::string(kScheduledPriceKeptCode), .price = 130.0, .date = DateTime::utc(2026, 6, 1)};
    return row;
}

// Taken by the store's answer, not read back.
StorePriceUpdateRowResult notConfirmed(const std::string& territory)
{
    StorePriceUpdateRowResult row = taken(territory);
    row.outcome.state = WriteLineState::writtenNotConfirmed;
    return row;
}

// Not written (refused, not attempted, or not known), with its code.
StorePriceUpdateRowResult unwritten(WriteLineState state, const std::string& territory, const std::string& code)
{
    return StorePriceUpdateRowResult{.iso3Code = territory,
                                     .outcome = WriteLineOutcome{.state = state, .reasonCode = code},
                                     .retryable = code == "timeout" || code == "rate_limited",
                                     .startDate = std::nullopt};
}

StorePriceUpdateRowResult notReached(const std::string& territory, const std::string& code)
{
    return unwritten(WriteLineState::notAttempted, territory, code);
}

StorePriceUpdateRowResult refused(const std::string& territory, const std::string& code)
{
    return unwritten(WriteLineState::refused, territory, code);
}

StorePriceUpdateRowResult notKnown(const std::string& territory, const std::string& code)
{
    return unwritten(WriteLineState::unknown, territory, code);
}

// Not known, and nothing went wrong that a code could name: the store said it took the price.
StorePriceUpdateRowResult notKnown(const std::string& territory)
{
    return StorePriceUpdateRowResult{.iso3Code = territory,
                                     .outcome = WriteLineOutcome{.state = WriteLineState::unknown}};
}

// DEU's two lines: the UPFRONT price at the row's prices, the MONTHLY commitment price at its own.
std::vector<StorePriceUpdateRowResult> germany(StorePriceUpdateRowResult upfront, StorePriceUpdateRowResult monthly)
{
    upfront.planType = "UPFRONT";
    monthly.planType = "MONTHLY";
    monthly.oldPrice = 12.0;
    monthly.newPrice = 12.99;
    return {upfront, monthly};
}

// The rows of the six territories, DEU's two lines in its place.
std::vector<StorePriceUpdateRowResult> rowsOf(StorePriceUpdateRowResult fra, std::vector<StorePriceUpdateRowResult> deu,
                                              std::vector<StorePriceUpdateRowResult> rest)
{
    std::vector<StorePriceUpdateRowResult> rows{std::move(fra)};
    rows.insert(rows.end(), deu.begin(), deu.end());
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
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
    const std::vector<StorePriceUpdateRowResult> restTaken{taken("ITA"), taken("ESP"), taken("AUT"), taken("BEL")};
    const std::vector<Case> cases{
        {"all taken", [](OutcomeRig&) {}, "", rowsOf(taken("FRA"), germany(taken("DEU"), taken("DEU")), restTaken), {}},
        // The store holds ITA's new price and the scheduled one that should have gone: ITA is
        // written, naming the price that stays, and the write goes on after it.
        {"scheduled removal fails after the write",
         [](OutcomeRig& rig) { rig.harness.server.failNext("DELETE", "/v1/subscriptionPrices/future-ITA", 500, 3); },
         "",
         rowsOf(taken("FRA"), germany(taken("DEU"), taken("DEU")),
                {takenKeepingScheduled("ITA"), taken("ESP"), taken("AUT"), taken("BEL")}),
         {"future-ITA"}},
        // DEU's UPFRONT price stands, its scheduled one removed; its MONTHLY plan keeps what it had.
        {"second plan refused",
         [](OutcomeRig& rig) { rig.store.refuseNextPrices("DEU", "MONTHLY"); },
         "App Store update partially failed: 5 succeeded, 1 failed. Failed territories: DEU.",
         rowsOf(taken("FRA"), germany(taken("DEU"), refused("DEU", "store_refused")), restTaken),
         {"deu-monthly-next"}},
        // The network fails while DEU's UPFRONT scheduled price is being removed: it stays, the
        // MONTHLY plan is written after it, and so is every territory after DEU.
        {"clean-up cut off in a territory of two plans",
         [](OutcomeRig& rig) {
             for (int attempt = 0; attempt < 3; ++attempt) {
                 rig.harness.server.enqueueTransportError("DELETE", "/v1/subscriptionPrices/future-DEU",
                                                          HttpError::Kind::network, "Connection reset by peer");
             }
         },
         "",
         rowsOf(taken("FRA"), germany(takenKeepingScheduled("DEU"), taken("DEU")), restTaken),
         {"future-DEU"}},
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
         rowsOf(takenKeepingScheduled("FRA"), germany(taken("DEU"), taken("DEU")), restTaken),
         {"future-FRA"}},
        // The price never reached the store: FRA is not held, with what lost the answer, never
        // refused.
        {"answer lost, the store does not hold the price",
         loseTheAnswerToFrance,
         "App Store update partially failed: 5 succeeded, 1 failed. Failed territories: FRA.",
         rowsOf(unwritten(WriteLineState::notHeld, "FRA", "network_unavailable"), germany(taken("DEU"), taken("DEU")),
                restTaken),
         {"future-FRA"}},
        // Nothing can be read back either: whether FRA holds its price is not known; every other
        // territory is written by the store's answer, not read back.
        {"answer lost, nothing can be read back",
         [](OutcomeRig& rig) {
             loseTheAnswerToFrance(rig);
             rig.harness.server.route(
                 "GET", "/v1/subscriptions/{id}/prices",
                 [](const FakeAscRequest&) { return FakeAppStoreConnect::storeErrorResponse(503); },
                 [](const FakeAscRequest& request) { return request.queryValue("filter[territory]").has_value(); });
         },
         "App Store update partially failed: 5 succeeded, 1 failed. Failed territories: FRA.",
         rowsOf(notKnown("FRA", "network_unavailable"), germany(notConfirmed("DEU"), notConfirmed("DEU")),
                {notConfirmed("ITA"), notConfirmed("ESP"), notConfirmed("AUT"), notConfirmed("BEL")}),
         {"future-FRA"}},
        // DEU's UPFRONT price shows on read-back, its MONTHLY price does not, though the store said
        // it took it: only the MONTHLY line is not known, and no code says what the store did.
        {"one plan missing on read-back",
         [](OutcomeRig& rig) { rig.store.hideNextPrices("DEU", "MONTHLY"); },
         "App Store update partially failed: 5 succeeded, 1 failed. Failed territories: DEU.",
         rowsOf(taken("FRA"), germany(taken("DEU"), notKnown("DEU")), restTaken),
         {}},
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
