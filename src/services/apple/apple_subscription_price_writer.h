#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "models/pricing_models_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_plan_availability.h"
#include "services/apple/apple_price_resource_deleter.h"
#include "services/apple/apple_resource_resolver.h"
#include "services/apple/apple_subscription_price_items.h"
#include "services/apple/apple_subscription_price_points.h"
#include "services/apple/apple_subscription_prices.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleApiException;
class AppleStaticPricePoints;
class AppleTransport;
class Clock;

// Writes new prices of an auto-renewable subscription, one territory at a time: for each plan
// the territory offers ("UPFRONT", and "MONTHLY" under a commitment) it picks the price from the
// built-in table and the subscription's own price point of that price as the store lists it,
// sends one subscription price starting on a US Pacific calendar day and only then removes
// that plan's other prices scheduled for the future, so that a refused price leaves the
// schedule as it was. The first rows run one by one so that a start date the store moves
// forward is used by the rest; then rows run in parallel batches. Afterwards the written prices
// are read back, and a territory whose price the store does not show as written has failed.
// A territory is written once the store took its first plan's price: a MONTHLY price refused
// after its UPFRONT one was taken, or a scheduled price that could not be removed, is a warning
// on the written territory (models/write_outcome_codes.h), never a failure of it. A price whose
// answer was lost on the way (a dropped connection, a time-out) may be held by the store: its
// territory is written, not confirmed, until reading back settles it, and the plan's other
// scheduled prices stay meanwhile. A price that never left (no connection could be opened)
// leaves its territory not attempted and ends the write, the store being out of reach.
class AppleSubscriptionPriceWriter {
public:
    static constexpr std::size_t kSerialRows = 3;
    static constexpr std::size_t kBatchSize = 8;
    static constexpr const char* kSubscriptionPricesPath = "/v1/subscriptionPrices";

    // Progress after each counted row: completed rows, all rows, the row's territory. Rows that
    // are not attempted are not counted, so `completed` can end below `total`.
    using ProgressCallback = std::function<void(int completed, int total, std::optional<std::string> currentTerritory)>;

    // Territory (alpha-3) to plan type to the ids of the prices that start after now.
    using FuturePriceIds = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

    // The dependencies are not owned and must outlive the writer.
    AppleSubscriptionPriceWriter(AppleTransport& transport, const Clock& clock,
                                 AppleStaticPricePoints& staticPricePoints);

    // Writes the rows and gives one outcome per row, in row order; rows without a new price and
    // territories that offer neither plan are `notAttempted`, with the reason, as are rows the
    // write never reached because it stopped (with the cause of what stopped it). Throws:
    // - Exception "Could not resolve subscription in ASC for <entity id>." or "Missing
    //   subscription id for <entity id>.", or the error of reading the price list, before any
    //   write;
    // - ApplePriceUpdateException "App Store update failed for <n> territories. Failed
    //   territories: <list>." when no row succeeded (also when no row was attempted at all, the
    //   list then naming every row), else "App Store update partially failed:
    //   <s> succeeded, <f> failed. Failed territories: <list>.", after all rows ran;
    // - ApplePriceUpdateException with the deletion's own message when removing a plan's
    //   other future prices after its new one was created failed, which ends the write (the
    //   rest of a running batch finishes first). That territory is written, with the warning
    //   kScheduledPriceKeptCode and the deletion's cause;
    // - ApplePriceUpdateException with the transport's message when a price could not be sent
    //   at all, which ends the write likewise.
    // A write that stops does not read back. A written territory counts as failed when reading
    // the prices back does not show its new price from its start day (with the cause of a lost
    // answer, if any); when the read fails it stays written, not confirmed.
    // Every ApplePriceUpdateException carries the outcome of every row.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    applySubscriptionPriceChanges(PricingEntity entity, std::string token, ProgressCallback onProgress,
                                  bool preserveCurrentPrice, std::vector<TerritoryPricing> rows, DateTime startDate);

    // The ids of the price items that start strictly after `now` (a start without a zone is a US
    // Pacific calendar day or time, parseUsPacificDate), by territory and plan type. Throws TypeError when an item's "id" or
    // "attributes" has the wrong JSON type.
    [[nodiscard]] static FuturePriceIds findFutureSubscriptionPriceIdsByTerritoryAndPlan(const IncludedIndex& index,
                                                                                         const std::vector<Json>& items,
                                                                                         const DateTime& now);

    // monthly ÷ upfront (1 ÷ 12 unless upfront > 0) × newUpfront, kept within newUpfront ÷ 12 to
    // newUpfront ÷ 8.
    [[nodiscard]] static double monthlyCommitmentTargetPrice(double monthly, double upfront, double newUpfront);

    // The date named by "must be on or after YYYY-MM-DD" (any case) in the error's body or
    // message, as midnight UTC; none without one.
    [[nodiscard]] static std::optional<DateTime> extractMinimumAllowedStartDate(const AppleApiException& error);

    // The POST body of one subscription price; "preserveCurrentPrice" appears only when true.
    [[nodiscard]] static Json buildSubscriptionPriceCreateBody(const std::string& planType, bool preserveCurrentPrice,
                                                               const std::string& pricePointId,
                                                               const std::string& startDay,
                                                               const std::string& subscriptionId,
                                                               const std::string& territory);

private:
    struct WriteCall;
    struct PlanChoice;
    struct SubscriptionRowUpdateResult;
    struct BatchSlot;
    struct PlanWrite;
    struct PostAttempt;
    struct WrittenPrice;
    struct KeptPrice;

    // The three phases of a write: read what the write needs, write the rows (noting the failure
    // that stopped them, if any), and report.
    [[nodiscard]] QCoro::Task<WriteCall> prepareWrite(PricingEntity entity, std::string token,
                                                      ProgressCallback onProgress, bool preserveCurrentPrice,
                                                      std::vector<TerritoryPricing> rows, DateTime startDate);
    [[nodiscard]] QCoro::Task<> writeRows(WriteCall* call, std::vector<TerritoryPricing> rows);
    // Marks every written territory whose new price the store does not list as failed.
    [[nodiscard]] QCoro::Task<> readBackWrittenPrices(WriteCall* call);
    // Territory (alpha-3), plan type and start day ("YYYY-MM-DD") of a price read back.
    using ShownKey = std::tuple<std::string, std::string, std::string>;
    // The customer price of every price of a read-back answer (none where its point is not
    // included), in one pass over the answer.
    [[nodiscard]] static std::map<ShownKey, std::optional<double>> shownPrices(const AppleCollectionResult& read);
    // Fails the written price's territory when the store shows another price, or none; leaves it
    // written, not confirmed, when the read failed.
    static void checkReadBack(WriteCall* call, const WrittenPrice& price, const std::exception_ptr& error,
                              const std::map<ShownKey, std::optional<double>>& shown);
    [[nodiscard]] static std::vector<TerritoryWriteOutcome> finishWrite(const WriteCall& call,
                                                                        const std::vector<TerritoryPricing>& rows);

    [[nodiscard]] QCoro::Task<SubscriptionRowUpdateResult> applyRow(WriteCall* call, TerritoryPricing row,
                                                                    DateTime start);
    // Records the row as soon as it ends, so that the progress counts it while the rest of its
    // batch is still on its way.
    [[nodiscard]] QCoro::Task<BatchSlot> applyRowInBatch(WriteCall* call, std::size_t rowIndex, TerritoryPricing row,
                                                         DateTime start);
    // Sends the plan's new price, once more with a later start when the store names one and once
    // more after removing a scheduled price of the same day when the store refuses a second one
    // (409), then removes the plan's other future prices.
    [[nodiscard]] QCoro::Task<PlanWrite> writePlan(WriteCall* call, std::string territory, PlanChoice plan,
                                                   DateTime start);
    // The ids of the plan's future prices in the territory that start on the day (`onTheDay`), or
    // on any other day (those a new price of that day removes).
    // The earliest of the scheduled prices by their ids: its price and first day; none for none.
    [[nodiscard]] static std::optional<KeptPrice> earliestOf(const WriteCall& call,
                                                             const std::vector<std::string>& priceIds);
    [[nodiscard]] static std::vector<std::string> futurePriceIdsOf(WriteCall& call, const std::string& territory,
                                                                   const std::string& planType,
                                                                   const std::string& startDay, bool onTheDay);
    [[nodiscard]] QCoro::Task<PostAttempt> postPlanPrice(const WriteCall& call, std::string territory,
                                                         std::string planType, std::string pricePointId,
                                                         DateTime start);
    [[nodiscard]] std::optional<std::string> choosePlans(const WriteCall& call, const TerritoryPricing& row,
                                                         const std::string& territory, bool inUpfront, bool inMonthly,
                                                         std::vector<PlanChoice>& plans);

    AppleTransport& transport_;
    const Clock& clock_;
    AppleStaticPricePoints& staticPricePoints_;
    AppleResourceResolver resolver_;
    AppleSubscriptionPrices prices_;
    ApplePlanAvailability planAvailability_;
    ApplePriceResourceDeleter deleter_;
    AppleSubscriptionPricePoints pricePoints_;
    Liveness liveness_{"AppleSubscriptionPriceWriter"};  // last, so that it dies first
};

}  // namespace ferrolin
