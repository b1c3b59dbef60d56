#include "services/apple/apple_subscription_price_writer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <regex>
#include <set>
#include <string_view>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "foundation/text_form.h"
#include "logic/apple_entity_reference.h"
#include "logic/subscription_plan_availability_snapshot.h"
#include "logic/subscription_plan_type.h"
#include "logic/us_pacific_calendar.h"
#include "models/pricing_models.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_static_price_points.h"
#include "services/apple/apple_subscription_price_points.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

constexpr const char* kNoNewPriceReason = "No new price to write.";
constexpr const char* kNoPlanReason = "Neither subscription plan is available in this territory.";
constexpr const char* kNoCurrentMonthlyReason = "No current MONTHLY price to derive the commitment price from.";
constexpr const char* kNoCurrentUpfrontReason
    = "No positive current UPFRONT price to derive the commitment price from.";
constexpr const char* kStoppedReason = "Not written: the write stopped after an earlier territory failed.";

// Prices in log lines and reasons: the shortest decimal text, "NaN" for a missing price.
std::string priceText(double price)
{
    return textFormValue(price);
}

TerritoryWriteOutcome outcomeOf(std::string territory, TerritoryWriteStatus status,
                                std::optional<std::string> reason = std::nullopt,
                                std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{
        .iso3Code = std::move(territory), .status = status, .reason = std::move(reason), .cause = cause};
}

// A territory that failed with the error that ended the write.
TerritoryWriteOutcome failedWith(std::string territory, const std::exception_ptr& error)
{
    return outcomeOf(std::move(territory), TerritoryWriteStatus::failed, errorText(error), appleFailureCause(error));
}

std::set<std::string> territoriesOf(const PriceCandidateMap& prices)
{
    std::set<std::string> territories;
    for (const auto& [territory, candidate] : prices) {
        territories.insert(territory);
    }
    return territories;
}

PriceCandidateMap planPrices(const std::map<std::string, PriceCandidateMap>& byPlan, const std::string& planType)
{
    const auto found = byPlan.find(planType);
    return found == byPlan.end() ? PriceCandidateMap{} : found->second;
}

// Amounts the store lists are decimal texts; the table's are doubles of the same text.
bool samePrice(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// The "YYYY-MM-DD" a subscription price starts on; empty for one without a start.
std::string startDayOf(const Json& attributes)
{
    return memberText(attributes, "startDate").substr(0, 10);
}

}  // namespace

struct AppleSubscriptionPriceWriter::PlanChoice {
    std::string planType;
    StaticPricePointEntry pricePoint;
    std::string pricePointId;  // the subscription's own point of that price, as the store listed it
};

// A price the write created, to be found again when reading back.
struct AppleSubscriptionPriceWriter::WrittenPrice {
    std::string territory;
    std::string planType;
    std::string startDay;  // "YYYY-MM-DD"
    double customerPrice = 0.0;
};

// One row's outcome and the start date in effect when it ended.
struct AppleSubscriptionPriceWriter::SubscriptionRowUpdateResult {
    TerritoryWriteOutcome outcome;
    DateTime startDate;
};

// A row of a parallel batch: its update, or the failure that ends the write.
struct AppleSubscriptionPriceWriter::BatchSlot {
    std::optional<SubscriptionRowUpdateResult> update;
    std::exception_ptr failure;
};

struct AppleSubscriptionPriceWriter::PlanWrite {
    std::optional<std::string> failure;  // the reason the plan was not written
    std::optional<FailureCause> cause;   // of the failed request
    DateTime start;
};

struct AppleSubscriptionPriceWriter::PostAttempt {
    std::exception_ptr error;               // none when the price was created
    std::optional<DateTime> earliestStart;  // the first day the store said it accepts
};

// The state shared by all rows of one write.
struct AppleSubscriptionPriceWriter::WriteCall {
    std::string token;
    std::string subscriptionId;
    bool preserveCurrentPrice = false;
    ProgressCallback onProgress;
    int total = 0;
    DateTime start;
    PriceCandidateMap upfront;  // current prices by territory
    PriceCandidateMap monthly;
    std::set<std::string> upfrontTerritories;  // where each plan may be priced
    std::set<std::string> monthlyTerritories;
    FuturePriceIds futureIds;
    std::map<std::string, std::string> futureStartDays;  // price id to "YYYY-MM-DD"
    AppleSubscriptionPricePoints::ByTerritory pricePoints;
    std::vector<WrittenPrice> written;  // prices created, in creation order
    std::size_t succeeded = 0;
    int writtenCount = 0;                                        // rows the store took so far: what the progress counts
    std::vector<std::string> failedTerritories;                  // in recording order
    std::vector<std::optional<TerritoryWriteOutcome>> outcomes;  // by row index
    std::exception_ptr stop;                                     // the failure that ended the write

    void progress(std::optional<std::string> territory) const
    {
        if (onProgress) {
            onProgress(writtenCount, total, std::move(territory));
        }
    }

    // Rows that were not attempted are neither counted nor reported. Only a row the store took is
    // reported as written: one it refused, or that never reached it while it was away, must not
    // show as done to whoever follows the progress.
    void record(std::size_t rowIndex, const SubscriptionRowUpdateResult& update)
    {
        outcomes[rowIndex] = update.outcome;
        if (update.outcome.status == TerritoryWriteStatus::notAttempted) {
            return;
        }
        if (update.startDate > start) {
            start = update.startDate;
        }
        if (update.outcome.status != TerritoryWriteStatus::written) {
            failedTerritories.push_back(update.outcome.iso3Code);
            return;
        }
        ++succeeded;
        ++writtenCount;
        progress(update.outcome.iso3Code);
    }

    // The territory's rows counted as written, which reading back showed not to be.
    void failAfterReadBack(const std::string& territory, const std::string& reason,
                           const std::optional<FailureCause>& cause)
    {
        for (std::optional<TerritoryWriteOutcome>& outcome : outcomes) {
            if (outcome && outcome->iso3Code == territory && outcome->status == TerritoryWriteStatus::written) {
                logWarning(kLog, reason);
                outcome = outcomeOf(territory, TerritoryWriteStatus::failed, reason, cause);
                --succeeded;
                failedTerritories.push_back(territory);
            }
        }
    }

    // The territory's rows the store took, which could not be read back (the read itself failed):
    // they stay written, not confirmed. Turning them into failures would report prices the store
    // holds as never written.
    void leaveUnconfirmed(const std::string& territory, const std::string& reason,
                          const std::optional<FailureCause>& cause)
    {
        for (std::optional<TerritoryWriteOutcome>& outcome : outcomes) {
            if (outcome && outcome->iso3Code == territory && outcome->status == TerritoryWriteStatus::written
                && outcome->confirmed) {
                logWarning(kLog, reason);
                outcome->reason = reason;
                outcome->cause = cause;
                outcome->confirmed = false;
            }
        }
    }

    // Every row's outcome; rows without one were never reached.
    [[nodiscard]] std::vector<TerritoryWriteOutcome> finalOutcomes(const std::vector<TerritoryPricing>& rows) const
    {
        std::vector<TerritoryWriteOutcome> result;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            result.push_back(outcomes[i] ? *outcomes[i]
                                         : outcomeOf(toUpperAscii(rows[i].iso3Code), TerritoryWriteStatus::notAttempted,
                                                     kStoppedReason));
        }
        return result;
    }
};

AppleSubscriptionPriceWriter::AppleSubscriptionPriceWriter(AppleTransport& transport, const Clock& clock,
                                                           AppleStaticPricePoints& staticPricePoints)
    : transport_(transport)
    , clock_(clock)
    , staticPricePoints_(staticPricePoints)
    , resolver_(transport)
    , prices_(transport, clock)
    , planAvailability_(transport)
    , deleter_(transport)
    , pricePoints_(transport)
{ }

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleSubscriptionPriceWriter::applySubscriptionPriceChanges(PricingEntity entity, std::string token,
                                                            ProgressCallback onProgress, bool preserveCurrentPrice,
                                                            std::vector<TerritoryPricing> rows, DateTime startDate)
{
    const Liveness::Token alive = liveness_.token();
    WriteCall call = co_await prepareWrite(std::move(entity), std::move(token), std::move(onProgress),
                                           preserveCurrentPrice, rows, startDate);
    alive.check();
    co_await writeRows(&call, rows);
    alive.check();
    co_await readBackWrittenPrices(&call);
    alive.check();
    co_return finishWrite(call, rows);
}

QCoro::Task<AppleSubscriptionPriceWriter::WriteCall>
AppleSubscriptionPriceWriter::prepareWrite(PricingEntity entity, std::string token, ProgressCallback onProgress,
                                           bool preserveCurrentPrice, std::vector<TerritoryPricing> rows,
                                           DateTime startDate)
{
    const Liveness::Token alive = liveness_.token();
    const EntityReference reference = parseEntityReference(entity);
    const std::string bundleId = entity.appId();
    const std::optional<ResolvedResource> resolved
        = co_await resolver_.resolveSubscriptionResource(bundleId, token, reference);
    alive.check();
    if (!resolved) {
        throw Exception("Could not resolve subscription in ASC for " + entity.id + ".");
    }
    const std::string subscriptionId = trimmedText(resolved->data, "id");
    if (subscriptionId.empty()) {
        throw Exception("Missing subscription id for " + entity.id + ".");
    }
    staticPricePoints_.ensureStaticPricePointsLoaded();
    logInfo(kLog, "Using static tier + subscription cache lookup for " + subscriptionId);

    WriteCall call;
    call.token = token;
    call.subscriptionId = subscriptionId;
    call.preserveCurrentPrice = preserveCurrentPrice;
    call.onProgress = std::move(onProgress);
    call.total = static_cast<int>(rows.size());
    call.outcomes.resize(rows.size());
    call.start = normalizeFutureStartDateForBase(startDate, clock_.now());

    const AppleCollectionResult prices = co_await prices_.fetchSubscriptionPricesCollection(token, subscriptionId);
    alive.check();
    const IncludedIndex index = AppleTransport::buildIncludedIndex(prices.included);
    const SubscriptionPlanPriceBuckets buckets
        = subscriptionPlanPriceBucketsFromIndex(index, prices.data, clock_.now());
    call.upfront = planPrices(buckets.current, kUpfrontPlanType);
    call.monthly = planPrices(buckets.current, kMonthlyPlanType);

    const SubscriptionPlanAvailabilitySnapshot snapshot
        = co_await planAvailability_.fetchSubscriptionPlanAvailabilitySnapshot(true, token, subscriptionId);
    alive.check();
    call.upfrontTerritories = snapshot.territoriesForPricing(kUpfrontPlanType, territoriesOf(call.upfront));
    call.monthlyTerritories = snapshot.territoriesForPricing(kMonthlyPlanType, territoriesOf(call.monthly));
    call.futureIds = findFutureSubscriptionPriceIdsByTerritoryAndPlan(index, prices.data, clock_.now());
    for (const Json& item : prices.data) {
        call.futureStartDays[trimmedText(item, "id")] = startDayOf(objectOrEmpty(item, "attributes"));
    }

    std::vector<std::string> territories;
    for (const TerritoryPricing& row : rows) {
        const std::string territory = toUpperAscii(row.iso3Code);
        const bool priced = call.upfrontTerritories.contains(territory) || call.monthlyTerritories.contains(territory);
        if (row.newPricePoint && priced && std::ranges::find(territories, territory) == territories.end()) {
            territories.push_back(territory);
        }
    }
    call.pricePoints = co_await pricePoints_.fetchPricePoints(token, subscriptionId, territories);
    alive.check();
    co_return call;
}

QCoro::Task<> AppleSubscriptionPriceWriter::writeRows(WriteCall* call, std::vector<TerritoryPricing> rows)
{
    const Liveness::Token alive = liveness_.token();
    call->progress(std::nullopt);
    std::exception_ptr& stop = call->stop;
    const std::size_t serialRows = std::min(kSerialRows, rows.size());
    // One by one, so that a start date moved by the store for one row is used by the next.
    for (std::size_t i = 0; i < serialRows && !stop; ++i) {
        try {
            const SubscriptionRowUpdateResult update = co_await applyRow(call, rows[i], call->start);
            alive.check();
            call->record(i, update);
        } catch (...) {
            stop = std::current_exception();
        }
        if (stop) {
            alive.check();
            if (isOwnerDestroyed(stop)) {
                std::rethrow_exception(stop);
            }
            call->outcomes[i] = failedWith(toUpperAscii(rows[i].iso3Code), stop);
        }
    }
    for (std::size_t first = serialRows; first < rows.size() && !stop; first += kBatchSize) {
        const std::size_t end = std::min(first + kBatchSize, rows.size());
        std::vector<QCoro::Task<BatchSlot>> batch;
        for (std::size_t i = first; i < end; ++i) {
            batch.push_back(applyRowInBatch(call, rows[i], call->start));
        }
        const std::vector<BatchSlot> batchResults = co_await whenAll(std::move(batch));
        alive.check();
        for (const BatchSlot& slot : batchResults) {
            if (slot.failure && !stop) {
                stop = slot.failure;
            }
        }
        for (std::size_t k = 0; k < batchResults.size(); ++k) {
            const std::size_t row = first + k;
            if (!stop) {
                call->record(row, *batchResults[k].update);
            } else if (batchResults[k].update) {
                // The write ends without counting this batch, but the territory's outcome is
                // what really happened to it.
                call->outcomes[row] = batchResults[k].update->outcome;
            } else {
                call->outcomes[row] = failedWith(toUpperAscii(rows[row].iso3Code), batchResults[k].failure);
            }
        }
    }
}

QCoro::Task<> AppleSubscriptionPriceWriter::readBackWrittenPrices(WriteCall* call)
{
    // A write that stopped reports its stop; its rows are not counted again.
    if (call->stop || call->written.empty()) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    std::vector<std::string> territories;
    for (const WrittenPrice& price : call->written) {
        if (std::ranges::find(territories, price.territory) == territories.end()) {
            territories.push_back(price.territory);
        }
    }
    const std::string path = "/v1/subscriptions/" + pathSegment(call->subscriptionId) + "/prices";
    for (const std::vector<std::string>& group : AppleSubscriptionPricePoints::territoryGroups(territories)) {
        AppleCollectionResult read;
        std::exception_ptr error;
        QueryParameters query{{"filter[territory]", join(group, ",")},
                              {"include", "subscriptionPricePoint,territory"},
                              {"fields[subscriptionPrices]", "startDate,planType,territory,subscriptionPricePoint"},
                              {"fields[subscriptionPricePoints]", "customerPrice"},
                              {"fields[territories]", "currency"},
                              {"limit", "200"}};
        try {
            read = co_await transport_.fetchCollectionWithIncluded(call->token, path, std::move(query));
        } catch (...) {
            error = std::current_exception();
        }
        alive.check();
        rethrowIfOwnerDestroyed(error);
        const IncludedIndex index = AppleTransport::buildIncludedIndex(read.included);
        for (const WrittenPrice& price : call->written) {
            if (std::ranges::find(group, price.territory) == group.end()) {
                continue;
            }
            const std::string what = price.planType + " price of " + price.territory + " from " + price.startDay;
            if (error) {
                call->leaveUnconfirmed(price.territory,
                                       "Could not read the written " + what + " back: " + errorText(error),
                                       appleFailureCause(error));
                continue;
            }
            std::optional<double> found;
            for (const Json& item : read.data) {
                const Json& attributes = objectOrEmpty(item, "attributes");
                if (startDayOf(attributes) != price.startDay || subscriptionPlanType(attributes) != price.planType
                    || extractTerritoryIso3FromItem(item, index) != price.territory) {
                    continue;
                }
                const std::string pointId
                    = relatedId(memberObject(memberObject(item, "relationships"), "subscriptionPricePoint"));
                const Json* point = includedResource(index, "subscriptionPricePoints", pointId);
                found = point == nullptr ? std::nullopt
                                         : memberNumber(memberObject(*point, "attributes"), "customerPrice");
            }
            if (!found || !samePrice(*found, price.customerPrice)) {
                call->failAfterReadBack(price.territory,
                                        "App Store Connect shows the " + what + " as "
                                            + (found ? priceText(*found) : std::string("missing")) + ", not "
                                            + priceText(price.customerPrice) + ".",
                                        std::nullopt);
            }
        }
    }
}

std::vector<TerritoryWriteOutcome> AppleSubscriptionPriceWriter::finishWrite(const WriteCall& call,
                                                                             const std::vector<TerritoryPricing>& rows)
{
    if (call.stop) {
        throw ApplePriceUpdateException(errorText(call.stop), call.finalOutcomes(rows));
    }
    logInfo(kLog,
            "Price update complete: " + std::to_string(call.succeeded) + " succeeded, "
                + std::to_string(call.failedTerritories.size()) + " failed out of " + std::to_string(rows.size())
                + " territories");
    if (!call.failedTerritories.empty()) {
        throw ApplePriceUpdateException(priceUpdateFailureMessage(call.succeeded, call.failedTerritories),
                                        call.finalOutcomes(rows));
    }
    // A write that reached no territory did not update anything: that is a failure, never a success.
    if (call.succeeded == 0 && !rows.empty()) {
        std::vector<std::string> territories;
        for (const TerritoryPricing& row : rows) {
            territories.push_back(toUpperAscii(row.iso3Code));
        }
        throw ApplePriceUpdateException(priceUpdateFailureMessage(0, territories), call.finalOutcomes(rows));
    }
    return call.finalOutcomes(rows);
}

QCoro::Task<AppleSubscriptionPriceWriter::BatchSlot>
AppleSubscriptionPriceWriter::applyRowInBatch(WriteCall* call, TerritoryPricing row, DateTime start)
{
    BatchSlot slot;
    try {
        slot.update = co_await applyRow(call, std::move(row), start);
    } catch (...) {
        slot.failure = std::current_exception();
    }
    if (isOwnerDestroyed(slot.failure)) {
        std::rethrow_exception(slot.failure);
    }
    co_return slot;
}

QCoro::Task<AppleSubscriptionPriceWriter::SubscriptionRowUpdateResult>
AppleSubscriptionPriceWriter::applyRow(WriteCall* call, TerritoryPricing row, DateTime start)
{
    const Liveness::Token alive = liveness_.token();
    const std::string territory = toUpperAscii(row.iso3Code);
    // The row's outcome with the start date in effect when it ended.
    const auto result = [&](TerritoryWriteStatus status, std::optional<std::string> reason,
                            std::optional<FailureCause> cause = std::nullopt) {
        TerritoryWriteOutcome outcome = outcomeOf(territory, status, std::move(reason), cause);
        if (status == TerritoryWriteStatus::written) {
            // The day the store took, which a refusal of the day asked for may have moved.
            outcome.startDate = start;
        }
        return SubscriptionRowUpdateResult{std::move(outcome), start};
    };
    if (!row.newPricePoint) {
        co_return result(TerritoryWriteStatus::notAttempted, kNoNewPriceReason);
    }
    const bool inUpfront = call->upfrontTerritories.contains(territory);
    const bool inMonthly = call->monthlyTerritories.contains(territory);
    if (!inUpfront && !inMonthly) {
        logInfo(kLog, "Skipping " + territory + " because neither subscription plan is available.");
        co_return result(TerritoryWriteStatus::notAttempted, kNoPlanReason);
    }
    std::vector<PlanChoice> plans;
    if (std::optional<std::string> reason = choosePlans(*call, row, territory, inUpfront, inMonthly, plans)) {
        co_return result(TerritoryWriteStatus::failed, std::move(reason));
    }
    for (PlanChoice& plan : plans) {
        const PlanWrite written = co_await writePlan(call, territory, std::move(plan), start);
        alive.check();
        start = written.start;
        if (written.failure) {
            co_return result(TerritoryWriteStatus::failed, written.failure, written.cause);
        }
    }
    co_return result(TerritoryWriteStatus::written, std::nullopt);
}

std::optional<std::string> AppleSubscriptionPriceWriter::choosePlans(const WriteCall& call, const TerritoryPricing& row,
                                                                     const std::string& territory, bool inUpfront,
                                                                     bool inMonthly, std::vector<PlanChoice>& plans)
{
    const StaticPricePointTable& table = staticPricePoints_.table();
    const double newPrice = row.newPricePoint->customerPrice;
    const std::optional<StaticPricePointEntry> entry = table.findStaticPricePointEntry(territory, newPrice);
    if (!entry) {
        std::string reason
            = "Could not find price point for " + territory + " with price " + priceText(newPrice) + " in static data";
        logWarning(kLog, reason);
        return reason;
    }
    if (inUpfront) {
        plans.push_back(PlanChoice{.planType = kUpfrontPlanType, .pricePoint = *entry, .pricePointId = {}});
    }
    if (inMonthly) {
        const auto currentMonthly = call.monthly.find(territory);
        if (currentMonthly == call.monthly.end()) {
            return kNoCurrentMonthlyReason;
        }
        const auto currentUpfrontCandidate = call.upfront.find(territory);
        std::optional<double> currentUpfront;
        if (currentUpfrontCandidate != call.upfront.end()) {
            currentUpfront = currentUpfrontCandidate->second.price.amount;
        } else if (row.oldPricePoint) {
            currentUpfront = row.oldPricePoint->customerPrice;
        }
        // A NaN price passes on purpose and leads to the default ratio of 1 ÷ 12.
        if (!currentUpfront || *currentUpfront <= 0) {
            return kNoCurrentUpfrontReason;
        }
        const double upfrontPrice = entry->customerPrice;
        const double target
            = monthlyCommitmentTargetPrice(currentMonthly->second.price.amount, *currentUpfront, upfrontPrice);
        const std::optional<StaticPricePointEntry> monthlyEntry
            = table.findClosestStaticPricePointEntry(territory, upfrontPrice / 8, upfrontPrice / 12, target);
        if (!monthlyEntry) {
            std::string reason = "Could not find a valid monthly commitment price point for " + territory + " near "
                + priceText(target);
            logWarning(kLog, reason);
            return reason;
        }
        plans.push_back(PlanChoice{.planType = kMonthlyPlanType, .pricePoint = *monthlyEntry, .pricePointId = {}});
    }
    // Only a point the store listed for this subscription can be named: their ids are the
    // store's own and are never built here.
    for (PlanChoice& plan : plans) {
        const double price = plan.pricePoint.customerPrice;
        plan.pricePointId = AppleSubscriptionPricePoints::pointIdAt(call.pricePoints, territory, price);
        if (!plan.pricePointId.empty()) {
            continue;
        }
        std::string reason = "App Store Connect lists no " + plan.planType + " price point of " + priceText(price)
            + " for this subscription in " + territory;
        logWarning(kLog, reason);
        return reason;
    }
    return std::nullopt;
}

QCoro::Task<AppleSubscriptionPriceWriter::PlanWrite>
AppleSubscriptionPriceWriter::writePlan(WriteCall* call, std::string territory, PlanChoice plan, DateTime start)
{
    const Liveness::Token alive = liveness_.token();
    const std::string& pricePointId = plan.pricePointId;
    logInfo(kLog,
            "Using " + plan.planType + " subscription price point " + pricePointId + " for " + territory
                + " (price: " + priceText(plan.pricePoint.customerPrice) + ")");

    PostAttempt attempt = co_await postPlanPrice(*call, territory, plan.planType, pricePointId, start);
    alive.check();
    // The store names the earliest start it accepts; the price goes in once more from that day,
    // and only once, so a store that keeps moving the day cannot hold the write.
    if (attempt.error && attempt.earliestStart && start < *attempt.earliestStart) {
        logInfo(kLog,
                "ASC rejected startDate=" + calendarDateText(start) + " for " + territory + "/" + plan.planType
                    + ", retrying with earliest allowed " + calendarDateText(*attempt.earliestStart));
        start = *attempt.earliestStart;
        attempt = co_await postPlanPrice(*call, territory, plan.planType, pricePointId, start);
        alive.check();
    }
    // A price the plan already has from the same day may stand in the way of the new one: it
    // goes first, and the new price is sent once more.
    const std::vector<std::string> sameDay = futurePriceIdsOf(*call, territory, plan.planType, calendarDateText(start));
    if (attempt.error && !sameDay.empty() && appleFailureCause(attempt.error).httpStatus == 409) {
        logInfo(kLog,
                "ASC refused a second " + plan.planType + " price of " + territory + " from " + calendarDateText(start)
                    + "; removing the scheduled one of that day and sending it again");
        co_await deleter_.deletePriceResources(sameDay, call->token, "Subscription " + plan.planType,
                                               kSubscriptionPricesPath);
        alive.check();
        attempt = co_await postPlanPrice(*call, territory, plan.planType, pricePointId, start);
        alive.check();
        if (attempt.error) {
            std::string reason = "Failed to update " + plan.planType + " price for " + territory + ": "
                + errorText(attempt.error) + " The price scheduled for that day was removed.";
            logWarning(kLog, reason);
            co_return PlanWrite{
                .failure = std::move(reason), .cause = appleFailureCause(attempt.error), .start = start};
        }
    }
    if (attempt.error) {
        if (isOwnerDestroyed(attempt.error)) {
            std::rethrow_exception(attempt.error);
        }
        // Nothing was removed yet: the prices scheduled before stay as they were.
        std::string reason
            = "Failed to update " + plan.planType + " price for " + territory + ": " + errorText(attempt.error);
        logWarning(kLog, reason);
        co_return PlanWrite{.failure = std::move(reason), .cause = appleFailureCause(attempt.error), .start = start};
    }
    const std::string startDay = calendarDateText(start);
    call->written.push_back(WrittenPrice{.territory = territory,
                                         .planType = plan.planType,
                                         .startDay = startDay,
                                         .customerPrice = plan.pricePoint.customerPrice});

    // A price of the same day was replaced by the new one; every other future price goes.
    std::vector<std::string> futureIds;
    if (const auto byPlan = call->futureIds.find(territory); byPlan != call->futureIds.end()) {
        if (const auto ids = byPlan->second.find(plan.planType); ids != byPlan->second.end()) {
            for (const std::string& id : ids->second) {
                if (call->futureStartDays[id] != startDay) {
                    futureIds.push_back(id);
                }
            }
        }
        // No later row deletes them again.
        byPlan->second.erase(plan.planType);
    }
    if (!futureIds.empty()) {
        logInfo(kLog,
                "Removing " + std::to_string(futureIds.size()) + " earlier scheduled " + plan.planType
                    + " subscription price(s) for " + territory);
        // A failure here ends the whole write: the deletion's exception is not caught.
        const DeletePriceResourcesResult deleted = co_await deleter_.deletePriceResources(
            futureIds, call->token, "Subscription " + plan.planType, kSubscriptionPricesPath);
        alive.check();
        static_cast<void>(deleted);
    }
    co_return PlanWrite{.failure = std::nullopt, .cause = std::nullopt, .start = start};
}

std::vector<std::string> AppleSubscriptionPriceWriter::futurePriceIdsOf(WriteCall& call, const std::string& territory,
                                                                        const std::string& planType,
                                                                        const std::string& startDay)
{
    std::vector<std::string> ids;
    if (const auto byPlan = call.futureIds.find(territory); byPlan != call.futureIds.end()) {
        if (const auto found = byPlan->second.find(planType); found != byPlan->second.end()) {
            for (const std::string& id : found->second) {
                if (call.futureStartDays[id] == startDay) {
                    ids.push_back(id);
                }
            }
        }
    }
    return ids;
}

QCoro::Task<AppleSubscriptionPriceWriter::PostAttempt>
AppleSubscriptionPriceWriter::postPlanPrice(const WriteCall& call, std::string territory, std::string planType,
                                            std::string pricePointId, DateTime start)
{
    Json body = buildSubscriptionPriceCreateBody(planType, call.preserveCurrentPrice, pricePointId,
                                                 calendarDateText(start), call.subscriptionId, territory);
    PostAttempt attempt;
    try {
        const Json created = co_await transport_.postJson(std::move(body), call.token, kSubscriptionPricesPath);
        static_cast<void>(created);
    } catch (const AppleApiException& e) {
        attempt.earliestStart = extractMinimumAllowedStartDate(e);
        attempt.error = std::current_exception();
    } catch (...) {
        attempt.error = std::current_exception();
    }
    co_return attempt;
}

AppleSubscriptionPriceWriter::FuturePriceIds
AppleSubscriptionPriceWriter::findFutureSubscriptionPriceIdsByTerritoryAndPlan(const IncludedIndex& index,
                                                                               const std::vector<Json>& items,
                                                                               const DateTime& now)
{
    FuturePriceIds result;
    for (const Json& item : items) {
        const std::string id = trimmedText(item, "id");
        if (id.empty()) {
            continue;
        }
        const Json& attributes = objectOrEmpty(item, "attributes");
        const Json* startValue = firstPresent(attributes, {"startDate", "effectiveDate"});
        const std::optional<std::string> startText = startValue != nullptr ? textOrNumber(*startValue) : std::nullopt;
        const std::optional<DateTime> startsAt = startText ? parseUsPacificDate(*startText) : std::nullopt;
        if (!startsAt || !startsAt->isAfter(now)) {
            continue;
        }
        const std::optional<std::string> territory = extractTerritoryIso3FromItem(item, index);
        if (!territory || territory->empty()) {
            continue;
        }
        result[*territory][subscriptionPlanType(attributes)].push_back(id);
    }
    return result;
}

double AppleSubscriptionPriceWriter::monthlyCommitmentTargetPrice(double monthly, double upfront, double newUpfront)
{
    const double ratio = upfront > 0 ? monthly / upfront : 1.0 / 12.0;
    return std::min(std::max(ratio * newUpfront, newUpfront / 12), newUpfront / 8);
}

std::optional<DateTime> AppleSubscriptionPriceWriter::extractMinimumAllowedStartDate(const AppleApiException& error)
{
    static const std::regex kPattern(R"(must be on or after (\d{4}-\d{2}-\d{2}))", std::regex::icase);
    const std::string text = error.body() + "\n" + error.message();
    std::smatch match;
    if (!std::regex_search(text, match, kPattern)) {
        return std::nullopt;
    }
    const std::optional<DateTime> date = DateTime::parse(match[1].str());
    if (!date) {
        return std::nullopt;
    }
    return DateTime::utc(date->year(), date->month(), date->day());
}

Json AppleSubscriptionPriceWriter::buildSubscriptionPriceCreateBody(
    const std::string& planType, bool preserveCurrentPrice, const std::string& pricePointId,
    const std::string& startDay, const std::string& subscriptionId, const std::string& territory)
{
    Json attributes = Json::object();
    attributes["startDate"] = startDay;
    attributes["planType"] = planType;
    if (preserveCurrentPrice) {
        attributes["preserveCurrentPrice"] = true;
    }
    Json relationships = Json::object();
    relationships["subscription"] = toOneRelationship("subscriptions", subscriptionId);
    relationships["subscriptionPricePoint"] = toOneRelationship("subscriptionPricePoints", pricePointId);
    relationships["territory"] = toOneRelationship("territories", territory);
    Json data = Json::object();
    data["type"] = "subscriptionPrices";
    data["attributes"] = std::move(attributes);
    data["relationships"] = std::move(relationships);
    return Json{{"data", std::move(data)}};
}

}  // namespace ferrolin
