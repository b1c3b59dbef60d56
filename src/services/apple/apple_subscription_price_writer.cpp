/*
 * Writes new subscription prices for a list of territory rows, for the UPFRONT and MONTHLY plans.
 * applySubscriptionPriceChanges runs four steps in order: prepareWrite resolves the subscription
 * and gathers its current and scheduled prices, plan availability and the store's price points
 * into one WriteCall; writeRows applies the rows, the first kSerialRows one at a time and the rest
 * in batches of kBatchSize awaited together; readBackWrittenPrices checks what was written;
 * finishWrite turns the per-row outcomes into a result or an ApplePriceUpdateException. Each row
 * goes through applyRow, which picks plans with choosePlans and sends each with writePlan.
 * writePlan retries on a moved start day or a same-day conflict, then removes earlier scheduled
 * prices.
 */
#include "services/apple/apple_subscription_price_writer.h"

#include <algorithm>
#include <cmath>
#include <exception>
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
#include "models/write_outcome_codes.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_static_price_points.h"
#include "services/apple/apple_subscription_price_points.h"
#include "services/apple/apple_subscription_write_call.h"
#include "services/apple/apple_timeout_exception.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_error.h"
#include "services/http/url_path.h"
#include "services/sending_end.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

constexpr const char* kNoNewPriceReason = "No new price to write.";
constexpr const char* kNoPlanReason = "Neither subscription plan is available in this territory.";
constexpr const char* kNoCurrentMonthlyReason = "No current MONTHLY price to derive the commitment price from.";
constexpr const char* kNoCurrentUpfrontReason
    = "No positive current UPFRONT price to derive the commitment price from.";

// A territory whose write threw outside the store's answers: what the store kept of it is not
// known.
TerritoryWriteOutcome unknownAfter(std::string territory, const std::exception_ptr& error)
{
    // The line's state is unknown, and it carries the error's text and its failure cause, since
    // the store may or may not have applied part of the row.
    return subscription_writing::outcomeOf(std::move(territory), WriteLineState::unknown, errorText(error),
                                           appleFailureCause(error));
}

std::set<std::string> territoriesOf(const PriceCandidateMap& prices)
{
    std::set<std::string> territories;
    for (const auto& [territory, candidate] : prices) {
        territories.insert(territory);
    }
    return territories;
}

// A plan with no current prices yields an empty map, so later lookups for it find nothing instead
// of failing.
PriceCandidateMap planPrices(const std::map<std::string, PriceCandidateMap>& byPlan, const std::string& planType)
{
    const auto found = byPlan.find(planType);
    return found == byPlan.end() ? PriceCandidateMap{} : found->second;
}

}  // namespace

// The resolver, the price reader, the availability reader, the deleter and the price-point reader
// are all built on the same transport.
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
    // Every step is awaited in turn and followed by a liveness check, so no later step runs on
    // members of a writer that is gone.
    const Liveness::Token alive = liveness_.token();
    WriteCall call = co_await prepareWrite(std::move(entity), std::move(token), std::move(onProgress),
                                           preserveCurrentPrice, rows, startDate);
    alive.check();
    co_await writeRows(&call, rows);
    alive.check();
    co_await readBackWrittenPrices(&call);
    alive.check();
    // finishWrite throws when the write stopped or any attempted row was not fully written.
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
    // Without a resolved subscription there is nothing to price, so the whole write fails before
    // any request is sent.
    if (!resolved) {
        throw Exception("Could not resolve subscription in ASC for " + entity.id + ".");
    }
    const std::string subscriptionId = trimmedText(resolved->data, "id");
    if (subscriptionId.empty()) {
        throw Exception("Missing subscription id for " + entity.id + ".");
    }
    // The static table must be loaded here, because choosePlans reads it for every row.
    staticPricePoints_.ensureStaticPricePointsLoaded();
    logInfo(kLog, "Using static tier + subscription cache lookup for " + subscriptionId);

    WriteCall call;
    call.token = token;
    call.subscriptionId = subscriptionId;
    call.preserveCurrentPrice = preserveCurrentPrice;
    call.onProgress = std::move(onProgress);
    // outcomes has one slot per row index; rowsOfTerritory gathers the row indices under the
    // upper-cased code, so rows "usa" and "USA" at indices 0 and 1 both land under "USA".
    call.total = static_cast<int>(rows.size());
    call.outcomes.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        call.rowsOfTerritory[toUpperAscii(rows[i].iso3Code)].push_back(i);
    }
    // The start day is computed once from the request and the clock; every row starts from
    // call->start.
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
    // Each plan's territories come from the availability snapshot, given the territories the plan
    // currently has a price in; applyRow writes a plan only where its set holds the territory.
    call.upfrontTerritories = snapshot.territoriesForPricing(kUpfrontPlanType, territoriesOf(call.upfront));
    call.monthlyTerritories = snapshot.territoriesForPricing(kMonthlyPlanType, territoriesOf(call.monthly));
    call.futureIds = findFutureSubscriptionPriceIdsByTerritoryAndPlan(index, prices.data, clock_.now());
    // Start days and amounts are recorded for every listed price, keyed by its id, for
    // futurePriceIdsOf and earliestOf to consult; an amount is empty when the price's point is not
    // among the included resources.
    for (const Json& item : prices.data) {
        const std::string id = trimmedText(item, "id");
        call.futureStartDays[id] = subscription_writing::startDayOf(objectOrEmpty(item, "attributes"));
        const std::string pointId
            = relatedId(memberObject(memberObject(item, "relationships"), "subscriptionPricePoint"));
        const Json* point = includedResource(index, "subscriptionPricePoints", pointId);
        call.futurePrices[id]
            = point == nullptr ? std::nullopt : memberNumber(memberObject(*point, "attributes"), "customerPrice");
    }

    std::vector<std::string> territories;
    std::set<std::string> listed;
    // Only rows with a new price in a territory some plan covers need price points, and each such
    // territory is asked for once, in row order.
    for (const TerritoryPricing& row : rows) {
        const std::string territory = toUpperAscii(row.iso3Code);
        const bool priced = call.upfrontTerritories.contains(territory) || call.monthlyTerritories.contains(territory);
        if (row.newPricePoint && priced && listed.insert(territory).second) {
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
    // stop refers to call->stop, so setting it here is what finishWrite later sees.
    std::exception_ptr& stop = call->stop;
    const std::size_t serialRows = std::min(kSerialRows, rows.size());
    // One by one, so that a start date moved by the store for one row is used by the next.
    for (std::size_t i = 0; i < serialRows && !stop; ++i) {
        // A serial row's failure is stored and handled after the catch: a failure saying the owner
        // was destroyed is thrown on, and any other one stops the write and marks the row unknown.
        std::exception_ptr failure;
        try {
            const SubscriptionRowUpdateResult update = co_await applyRow(call, rows[i], call->start);
            alive.check();
            call->record(i, update);
            stop = update.stop;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            alive.check();
            rethrowIfOwnerDestroyed(failure);
            stop = failure;
            call->outcomes[i] = {unknownAfter(toUpperAscii(rows[i].iso3Code), failure)};
        }
    }
    // The batch loop begins after the serial rows and checks stop only between batches, so a
    // failure inside a batch never cancels the rows already started with it.
    for (std::size_t first = serialRows; first < rows.size() && !stop; first += kBatchSize) {
        const std::size_t end = std::min(first + kBatchSize, rows.size());
        std::vector<QCoro::Task<BatchSlot>> batch;
        for (std::size_t i = first; i < end; ++i) {
            // Within one batch every row starts from the same call->start as it stood before the
            // batch.
            batch.push_back(applyRowInBatch(call, i, rows[i], call->start));
        }
        const std::vector<BatchSlot> batchResults = co_await whenAll(std::move(batch));
        alive.check();
        // The rest of a batch finishes whatever stops the write; each row keeps what really
        // happened to it (recorded as it ended), and the first failure in row order is the one
        // that stops the write.
        for (std::size_t k = 0; k < batchResults.size(); ++k) {
            const std::size_t row = first + k;
            const BatchSlot& slot = batchResults[k];
            // A row without an update failed by exception, so no outcome was recorded for it; rows
            // with an update were recorded in applyRowInBatch.
            if (!slot.update) {
                call->outcomes[row] = {unknownAfter(toUpperAscii(rows[row].iso3Code), slot.failure)};
            }
            if (!stop) {
                stop = slot.update ? slot.update->stop : slot.failure;
            }
        }
    }
}

std::vector<TerritoryWriteOutcome> AppleSubscriptionPriceWriter::finishWrite(const WriteCall& call,
                                                                             const std::vector<TerritoryPricing>& rows)
{
    // The outcomes are built before any throw so that each exception carries them.
    std::vector<TerritoryWriteOutcome> outcomes = call.finalOutcomes(rows);
    if (call.stop) {
        throw ApplePriceUpdateException(errorText(call.stop), std::move(outcomes));
    }
    std::size_t succeeded = 0;
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<TerritoryWriteOutcome>& lines = call.outcomes[i];
        // A row whose lines are all notAttempted counts neither as succeeded nor failed; a row
        // with its UPFRONT line written and its MONTHLY line refused counts as failed.
        const bool attempted = std::ranges::any_of(
            lines, [](const TerritoryWriteOutcome& line) { return line.state != WriteLineState::notAttempted; });
        if (!attempted) {
            continue;
        }
        if (std::ranges::all_of(lines, [](const TerritoryWriteOutcome& line) { return line.isWritten(); })) {
            ++succeeded;
        } else {
            failed.push_back(toUpperAscii(rows[i].iso3Code));
        }
    }
    logInfo(kLog,
            "Price update complete: " + std::to_string(succeeded) + " succeeded, " + std::to_string(failed.size())
                + " failed out of " + std::to_string(rows.size()) + " territories");
    if (!failed.empty()) {
        throw ApplePriceUpdateException(priceUpdateFailureMessage(succeeded, failed), std::move(outcomes));
    }
    // A write that reached no territory did not update anything: that is a failure, never a success.
    if (succeeded == 0 && !rows.empty()) {
        // For example, when every row has no new price, nothing succeeded and the exception names
        // every territory.
        std::vector<std::string> territories;
        for (const TerritoryPricing& row : rows) {
            territories.push_back(toUpperAscii(row.iso3Code));
        }
        throw ApplePriceUpdateException(priceUpdateFailureMessage(0, territories), std::move(outcomes));
    }
    return outcomes;
}

QCoro::Task<AppleSubscriptionPriceWriter::BatchSlot> AppleSubscriptionPriceWriter::applyRowInBatch(WriteCall* call,
                                                                                                   std::size_t rowIndex,
                                                                                                   TerritoryPricing row,
                                                                                                   DateTime start)
{
    const Liveness::Token alive = liveness_.token();
    BatchSlot slot;
    // Failures are caught into the slot so that one row's exception does not end whenAll for the
    // others.
    try {
        slot.update = co_await applyRow(call, std::move(row), start);
    } catch (...) {
        slot.failure = std::current_exception();
    }
    // A failure saying the owner was destroyed is thrown on instead of being kept as a row's
    // failure.
    if (isOwnerDestroyed(slot.failure)) {
        std::rethrow_exception(slot.failure);
    }
    // A row is recorded only while the writer is alive; failed rows are left for writeRows to mark
    // unknown.
    if (slot.update && alive.alive()) {
        call->record(rowIndex, *slot.update);
    }
    co_return slot;
}

QCoro::Task<AppleSubscriptionPriceWriter::SubscriptionRowUpdateResult>
AppleSubscriptionPriceWriter::applyRow(WriteCall* call, TerritoryPricing row, DateTime start)
{
    const Liveness::Token alive = liveness_.token();
    const std::string territory = toUpperAscii(row.iso3Code);
    // A row that no plan's write was tried for: one line.
    const auto untried = [&](WriteLineState state, std::string reason) {
        return SubscriptionRowUpdateResult{
            .outcomes = {subscription_writing::outcomeOf(territory, state, std::move(reason))}, .startDate = start};
    };
    // A row without a new price gets a single notAttempted line and sends nothing.
    if (!row.newPricePoint) {
        co_return untried(WriteLineState::notAttempted, kNoNewPriceReason);
    }
    const bool inUpfront = call->upfrontTerritories.contains(territory);
    const bool inMonthly = call->monthlyTerritories.contains(territory);
    if (!inUpfront && !inMonthly) {
        logInfo(kLog, "Skipping " + territory + " because neither subscription plan is available.");
        co_return untried(WriteLineState::notAttempted, kNoPlanReason);
    }
    std::vector<PlanChoice> plans;
    // choosePlans fills plans only when it returns no reason; a returned reason means no plan was
    // sent, so any partly filled plans are ignored.
    if (std::optional<std::string> reason = choosePlans(*call, row, territory, inUpfront, inMonthly, plans)) {
        // Nothing was sent: the store holds what it held.
        co_return untried(WriteLineState::notAttempted, std::move(*reason));
    }
    // One line per plan, each with its plan; a MONTHLY price is derived from the row's UPFRONT one
    // and names its own prices.
    const auto planLine = [&](const PlanChoice& plan, WriteLineState state, std::optional<std::string> reason,
                              std::optional<FailureCause> cause) {
        TerritoryWriteOutcome line = subscription_writing::outcomeOf(territory, state, std::move(reason), cause);
        line.planType = plan.planType;
        // Old and new amounts are set only on a MONTHLY line, and only when the territory has a
        // current MONTHLY price.
        if (plan.planType == kMonthlyPlanType) {
            const auto current = call->monthly.find(territory);
            if (current != call->monthly.end()) {
                line.oldPrice = current->second.price.amount;
                line.newPrice = plan.pricePoint.customerPrice;
            }
        }
        return line;
    };
    SubscriptionRowUpdateResult update{.outcomes = {}, .startDate = start};
    // Why the plans after one that was not written are not tried: the MONTHLY price follows the
    // UPFRONT one it is derived from.
    std::optional<std::string> notTried;
    // Plans run in the order choosePlans gave them, UPFRONT before MONTHLY, so a MONTHLY price is
    // tried only after its UPFRONT one was written.
    for (const PlanChoice& plan : plans) {
        if (notTried) {
            update.outcomes.push_back(planLine(plan, WriteLineState::notAttempted, notTried, std::nullopt));
            continue;
        }
        const PlanWrite written = co_await writePlan(call, territory, plan, start);
        alive.check();
        // A start day moved by the store for one plan is used by the next plan and is returned in
        // the row's result.
        start = written.start;
        update.startDate = start;
        if (written.failure) {
            // A price that never reached the store leaves the plan as it was, unless its price of
            // that day went first; the store being out of reach ends the write.
            const bool untouched = written.notSent && !written.sameDayRemoved;
            update.outcomes.push_back(planLine(plan, untouched ? WriteLineState::notAttempted : WriteLineState::refused,
                                               written.failure, written.cause));
            // Only a price that never reached the store stops the whole write; a refusal stops
            // just this row's remaining plans.
            update.stop = written.notSent;
            notTried = "Not written: the " + plan.planType + " price of " + territory + " was not written.";
            continue;
        }
        TerritoryWriteOutcome line = planLine(plan, WriteLineState::written, std::nullopt, std::nullopt);
        line.startDate = written.start;
        // The line stays unknown even though writePlan recorded the price for reading back.
        if (written.answerLost) {
            // Settled by reading back: only that tells whether the store holds the price.
            line.state = WriteLineState::unknown;
            line.reason = "The answer to the " + plan.planType + " price of " + territory
                + " was lost: " + errorText(written.answerLost);
            line.cause = appleFailureCause(written.answerLost);
        }
        // When earlier scheduled prices stayed, the line notes the earliest of them, with its
        // amount and day, and with the removal's error when a removal failed.
        if (written.kept) {
            line.note = WriteLineNote{.code = std::string(kScheduledPriceKeptCode),
                                      .price = written.kept->price,
                                      .date = subscription_writing::dayOf(written.kept->startDay)};
            if (written.removalFailure) {
                line.reason = errorText(written.removalFailure);
                line.cause = appleFailureCause(written.removalFailure);
            }
        }
        update.outcomes.push_back(std::move(line));
    }
    co_return update;
}

std::optional<std::string> AppleSubscriptionPriceWriter::choosePlans(const WriteCall& call, const TerritoryPricing& row,
                                                                     const std::string& territory, bool inUpfront,
                                                                     bool inMonthly, std::vector<PlanChoice>& plans)
{
    const StaticPricePointTable& table = staticPricePoints_.table();
    // applyRow calls this only for rows with a new price, so newPricePoint is present here.
    const double newPrice = row.newPricePoint->customerPrice;
    const std::optional<StaticPricePointEntry> entry = table.findStaticPricePointEntry(territory, newPrice);
    if (!entry) {
        std::string reason = "Could not find price point for " + territory + " with price "
            + subscription_writing::priceText(newPrice) + " in static data";
        logWarning(kLog, reason);
        return reason;
    }
    if (inUpfront) {
        plans.push_back(PlanChoice{.planType = kUpfrontPlanType, .pricePoint = *entry, .pricePointId = {}});
    }
    if (inMonthly) {
        // The MONTHLY price is derived from the current MONTHLY one, so a territory without it
        // gets no plan at all, not even UPFRONT.
        const auto currentMonthly = call.monthly.find(territory);
        if (currentMonthly == call.monthly.end()) {
            return kNoCurrentMonthlyReason;
        }
        const auto currentUpfrontCandidate = call.upfront.find(territory);
        std::optional<double> currentUpfront;
        // The current UPFRONT amount comes from the store's current price, else from the row's old
        // price point.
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
        // The target keeps the current MONTHLY-to-UPFRONT relation applied to the new UPFRONT
        // price, and the closest static point is sought with the bounds upfrontPrice / 8 and
        // upfrontPrice / 12, for example 15 and 10 for an UPFRONT price of 120.
        const double target
            = monthlyCommitmentTargetPrice(currentMonthly->second.price.amount, *currentUpfront, upfrontPrice);
        const std::optional<StaticPricePointEntry> monthlyEntry
            = table.findClosestStaticPricePointEntry(territory, upfrontPrice / 8, upfrontPrice / 12, target);
        if (!monthlyEntry) {
            std::string reason = "Could not find a valid monthly commitment price point for " + territory + " near "
                + subscription_writing::priceText(target);
            logWarning(kLog, reason);
            return reason;
        }
        plans.push_back(PlanChoice{.planType = kMonthlyPlanType, .pricePoint = *monthlyEntry, .pricePointId = {}});
    }
    // Only a point the store listed for this subscription can be named: their ids are the
    // store's own and are never built here.
    for (PlanChoice& plan : plans) {
        const double price = plan.pricePoint.customerPrice;
        // The first plan whose price the store lists no point for ends the choice with a reason,
        // so no plan of the row is sent.
        plan.pricePointId = AppleSubscriptionPricePoints::pointIdAt(call.pricePoints, territory, price);
        if (!plan.pricePointId.empty()) {
            continue;
        }
        std::string reason = "App Store Connect lists no " + plan.planType + " price point of "
            + subscription_writing::priceText(price) + " for this subscription in " + territory;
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
                + " (price: " + subscription_writing::priceText(plan.pricePoint.customerPrice) + ")");

    // The first attempt uses the row's current start day.
    PostAttempt attempt = co_await postPlanPrice(*call, territory, plan.planType, pricePointId, start);
    alive.check();
    // The store names the earliest start it accepts; the price goes in once more from that day,
    // and only once, so a store that keeps moving the day cannot hold the write.
    if (attempt.error && attempt.earliestStart && start < *attempt.earliestStart) {
        logInfo(kLog,
                "ASC rejected startDate=" + calendarDateText(start) + " for " + territory + "/" + plan.planType
                    + ", retrying with earliest allowed " + calendarDateText(*attempt.earliestStart));
        // The retry's day replaces start, and that day is what the plan's result carries on to
        // later plans.
        start = *attempt.earliestStart;
        attempt = co_await postPlanPrice(*call, territory, plan.planType, pricePointId, start);
        alive.check();
    }
    // A price the plan already has from the same day may stand in the way of the new one: it
    // goes first, and the new price is sent once more.
    const std::vector<std::string> sameDay
        = futurePriceIdsOf(*call, territory, plan.planType, calendarDateText(start), true);
    // Only a 409 answer with a scheduled price on that same day leads to the removal; a failure of
    // that removal is not caught here and leaves writePlan as an exception.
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
            // sameDayRemoved is set only when the resend also failed, since only then does the
            // reason need to say the day's earlier price is gone.
            attempt.sameDayRemoved = true;
        }
    }
    const std::string startDay = calendarDateText(start);
    const SendingEnd delivery = sendingEndOf(attempt.error);
    // An error whose answer was lost is not treated as a failure here but handled below as a price
    // that may have been written.
    if (attempt.error && delivery != SendingEnd::answerLost) {
        rethrowIfOwnerDestroyed(attempt.error);
        // Unless the price of that day went first, nothing was removed: the prices scheduled
        // before stay as they were.
        std::string reason = "Failed to update " + plan.planType + " price for " + territory + ": "
            + errorText(attempt.error)
            + (attempt.sameDayRemoved ? " The price scheduled for that day was removed." : "");
        logWarning(kLog, reason);
        co_return PlanWrite{.failure = std::move(reason),
                            .cause = appleFailureCause(attempt.error),
                            .start = start,
                            .notSent = delivery == SendingEnd::notSent ? attempt.error : std::exception_ptr(),
                            .sameDayRemoved = attempt.sameDayRemoved};
    }
    // A price whose answer was lost is read back like a written one: only that tells whether the
    // store holds it.
    call->written.push_back(
        WrittenPrice{.territory = territory,
                     .planType = plan.planType,
                     .startDay = startDay,
                     .customerPrice = plan.pricePoint.customerPrice,
                     .answerLost = attempt.error ? std::optional(appleFailureCause(attempt.error)) : std::nullopt});
    // A price of the same day was replaced by the new one; every other future price goes.
    const std::vector<std::string> futureIds = futurePriceIdsOf(*call, territory, plan.planType, startDay, false);
    const std::optional<KeptPrice> earliest = earliestOf(*call, futureIds);
    if (attempt.error) {
        // Removing them while the new price may be missing could leave the plan with neither.
        logWarning(kLog,
                   "The answer to the new " + plan.planType + " price of " + territory
                       + " was lost; its earlier scheduled prices stay: " + errorText(attempt.error));
        co_return PlanWrite{.failure = std::nullopt,
                            .cause = std::nullopt,
                            .start = start,
                            .kept = earliest,
                            .answerLost = attempt.error};
    }
    // No later row deletes them again.
    if (const auto byPlan = call->futureIds.find(territory); byPlan != call->futureIds.end()) {
        byPlan->second.erase(plan.planType);
    }
    std::exception_ptr removalFailure;
    if (!futureIds.empty()) {
        logInfo(kLog,
                "Removing " + std::to_string(futureIds.size()) + " earlier scheduled " + plan.planType
                    + " subscription price(s) for " + territory);
        // A removal failure is caught so that the written price is still reported as written, with
        // the earliest kept price named on its line.
        try {
            const DeletePriceResourcesResult deleted = co_await deleter_.deletePriceResources(
                futureIds, call->token, "Subscription " + plan.planType, kSubscriptionPricesPath);
            static_cast<void>(deleted);
        } catch (...) {
            removalFailure = std::current_exception();
        }
        alive.check();
        rethrowIfOwnerDestroyed(removalFailure);
        if (removalFailure) {
            // The new price stands, and the write goes on with the next territory: the one
            // scheduled before stays, which the territory's line names.
            logWarning(kLog,
                       "The new " + plan.planType + " price of " + territory
                           + " was taken, but an earlier scheduled one stays: " + errorText(removalFailure));
        }
    }
    // kept is set only when a removal failed; after a clean removal no earlier price is left to
    // name.
    co_return PlanWrite{.failure = std::nullopt,
                        .cause = std::nullopt,
                        .start = start,
                        .removalFailure = removalFailure,
                        .kept = removalFailure ? earliest : std::nullopt};
}

std::optional<AppleSubscriptionPriceWriter::KeptPrice>
AppleSubscriptionPriceWriter::earliestOf(const WriteCall& call, const std::vector<std::string>& priceIds)
{
    std::optional<KeptPrice> earliest;
    // Ids without a known start day are skipped, and on equal days the first id keeps its place;
    // start days are compared as text.
    for (const std::string& id : priceIds) {
        const auto day = call.futureStartDays.find(id);
        if (day == call.futureStartDays.end() || (earliest && earliest->startDay <= day->second)) {
            continue;
        }
        const auto price = call.futurePrices.find(id);
        // The kept amount is empty when the price's point was not among the included resources.
        earliest = KeptPrice{.price = price == call.futurePrices.end() ? std::nullopt : price->second,
                             .startDay = day->second};
    }
    return earliest;
}

std::vector<std::string> AppleSubscriptionPriceWriter::futurePriceIdsOf(WriteCall& call, const std::string& territory,
                                                                        const std::string& planType,
                                                                        const std::string& startDay, bool onTheDay)
{
    std::vector<std::string> ids;
    if (const auto byPlan = call.futureIds.find(territory); byPlan != call.futureIds.end()) {
        if (const auto found = byPlan->second.find(planType); found != byPlan->second.end()) {
            for (const std::string& id : found->second) {
                // The lookup with operator[] adds an empty start day for an id never listed, which
                // then counts as not on the day; onTheDay true keeps ids on startDay, false keeps
                // all others.
                if ((call.futureStartDays[id] == startDay) == onTheDay) {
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
    // The body names the plan, the point id read from the store, the start day as calendar text,
    // the subscription and the territory, and whether the current price is preserved.
    Json body = buildSubscriptionPriceCreateBody(planType, call.preserveCurrentPrice, pricePointId,
                                                 calendarDateText(start), call.subscriptionId, territory);
    PostAttempt attempt;
    try {
        const Json created
            = co_await transport_.postJson(std::move(body), call.token, kSubscriptionPricesPath, Repeatable::no);
        static_cast<void>(created);
    } catch (const AppleApiException& e) {
        // Only the API's own error can name an earliest start; any other failure leaves
        // earliestStart empty, so writePlan does not retry on a moved day.
        attempt.earliestStart = extractMinimumAllowedStartDate(e);
        attempt.error = std::current_exception();
    } catch (...) {
        attempt.error = std::current_exception();
    }
    co_return attempt;
}

}  // namespace ferrolin
