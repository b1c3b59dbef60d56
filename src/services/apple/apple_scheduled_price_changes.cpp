/*
 * Reads and reverts scheduled, still-to-come prices of in-app purchases, non-renewing
 * subscriptions and auto-renewable subscriptions on App Store Connect. Each public step switches
 * on the entity type and resolves the store id through AppleResourceResolver. In-app purchases are
 * then read through their price schedule's automatic and manual price lists; subscriptions through
 * their subscription prices collection, grouped by plan. Reading gives one
 * AppleUpcomingPriceChange per territory and start day, chained so that each change's currentPrice
 * is the amount before it. Reverting either rewrites the purchase's whole schedule without the
 * chosen future manual prices, or deletes the chosen future subscription price resources. The
 * clock's current UTC time decides what counts as future.
 */
#include "services/apple/apple_scheduled_price_changes.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/subscription_plan_type.h"
#include "logic/us_pacific_calendar.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_subscription_price_items.h"
#include "services/apple/apple_territory_ladders.h"
#include "services/apple/apple_transport.h"
#include "services/apple/unsupported_operation_error.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

std::string labelOf(EntityType type)
{
    // Only the two in-app kinds reach this; any type other than non-renewing is labelled an in-app
    // purchase.
    return type == EntityType::nonRenewingSubscription ? "Non-renewing subscription" : "In-app purchase";
}

// A non-renewing subscription is found by its product id alone when it has one.
EntityReference lookupReference(const PricingEntity& entity, EntityReference reference)
{
    // Dropping the resource id makes the resolver search by product id only. A stored resource id
    // of a non-renewing subscription is therefore never used while a product id exists.
    if (entity.type == EntityType::nonRenewingSubscription && reference.hasProductId()) {
        return EntityReference{.productId = reference.productId, .resourceId = std::nullopt};
    }
    return reference;
}

// Trims and upper-cases each code and drops blanks, so " usa " and "USA" both become "USA". An
// input of only blanks gives an empty set, which both callers read as every territory.
std::set<std::string> normalizedTerritories(const std::set<std::string>& territories)
{
    std::set<std::string> codes;
    for (const std::string& territory : territories) {
        const std::string code = toUpperAscii(trim(territory));
        if (!code.empty()) {
            codes.insert(code);
        }
    }
    return codes;
}

std::string stampOf(const DateTime& now)
{
    // Microseconds since the epoch as decimal text, passed to buildScheduleBody as the stamp of
    // the schedule write.
    return std::to_string(now.microsecondsSinceEpoch());
}

}  // namespace

// Every helper is built on the same transport and clock, so all requests and every reading of now
// go through them.
AppleScheduledPriceChanges::AppleScheduledPriceChanges(AppleTransport& transport, AppleResourceResolver& resolver,
                                                       AppleTerritoryLadders& ladders, const Clock& clock)
    : transport_(transport)
    , resolver_(resolver)
    , ladders_(ladders)
    , clock_(clock)
    , schedules_(transport, clock)
    , subscriptionPrices_(transport, clock)
    , scheduleWriter_(transport, clock)
    , deleter_(transport)
{ }

QCoro::Task<std::vector<AppleUpcomingPriceChange>>
AppleScheduledPriceChanges::fetchUpcomingOfKind(PricingEntity entity, std::string bundleId, std::string token,
                                                EntityReference reference)
{
    // A read that fails says so: an empty list would be taken for "nothing scheduled" and
    // stored as such.
    const std::string prefix = "ASC fetch upcoming price change failed for " + entity.id + ": ";
    try {
        co_return co_await fetchOfKind(std::move(entity), std::move(bundleId), std::move(token), std::move(reference));
    } catch (...) {
        // Owner-destroyed errors pass through without a warning. Any other failure is logged with
        // the entity id and rethrown unchanged.
        rethrowIfOwnerDestroyed(std::current_exception());
        logWarning(kLog, prefix + errorText(std::current_exception()));
        throw;
    }
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>> AppleScheduledPriceChanges::fetchOfKind(PricingEntity entity,
                                                                                           std::string bundleId,
                                                                                           std::string token,
                                                                                           EntityReference reference)
{
    switch (entity.type) {
    case EntityType::inAppPurchase:
    case EntityType::nonRenewingSubscription:
        // Both in-app kinds share one path; only the lookup reference chosen in resolvePurchaseId
        // differs.
        co_return co_await fetchInAppPurchaseChanges(std::move(entity), bundleId, token, reference);
    case EntityType::subscription:
        co_return co_await fetchSubscriptionChanges(bundleId, token, reference);
    case EntityType::appPrice:
        break;
    }
    // appPrice gives an empty list without any request.
    co_return std::vector<AppleUpcomingPriceChange>{};
}

QCoro::Task<std::string> AppleScheduledPriceChanges::resolvePurchaseId(PricingEntity entity, std::string bundleId,
                                                                       std::string token, EntityReference reference)
{
    const EntityReference lookup = lookupReference(entity, reference);
    const std::optional<ResolvedResource> resolved
        = co_await resolver_.resolveInAppPurchaseResource(bundleId, token, lookup);
    if (!resolved) {
        co_return std::string();
    }
    const std::string id = memberText(resolved->data, "id");
    // Falls back to the reference's trimmed resource id when the resolved resource has no id. For
    // a non-renewing subscription with a product id, the lookup holds no resource id, so the
    // fallback is empty.
    co_return id.empty() ? trim(lookup.resourceId.value_or("")) : id;
}

QCoro::Task<std::string> AppleScheduledPriceChanges::resolveSubscriptionId(std::string bundleId, std::string token,
                                                                           EntityReference reference)
{
    const std::optional<ResolvedResource> resolved
        = co_await resolver_.resolveSubscriptionResource(bundleId, token, reference);
    // An empty string means not found, and callers test for it instead of an optional.
    co_return resolved ? memberText(resolved->data, "id") : std::string();
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>>
AppleScheduledPriceChanges::fetchInAppPurchaseChanges(PricingEntity entity, std::string bundleId, std::string token,
                                                      EntityReference reference)
{
    const Liveness::Token alive = liveness_.token();
    const std::string purchaseId = co_await resolvePurchaseId(entity, bundleId, token, reference);
    alive.check();
    if (purchaseId.empty()) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    // The ladders are loaded before the schedule because candidateFromScheduleEntry reads every
    // entry against them.
    const std::shared_ptr<const TerritoryLadderMap> ladders = co_await ladders_.loadTerritoryLadders(entity.type);
    alive.check();
    const std::optional<IapPriceScheduleInfo> schedule
        = co_await scheduleWriter_.fetchPriceScheduleInfo(purchaseId, token);
    alive.check();
    if (!schedule) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    const std::string& scheduleId = schedule->scheduleId;
    // Upper-cased to match the upper-cased territory keys below. An absent base gives an empty
    // string, which turns off the base grouping.
    const std::string base = toUpperAscii(schedule->baseTerritoryId.value_or(""));
    const DateTime now = clock_.now().toUtc();
    std::map<std::string, std::vector<PriceCandidate>> byTerritory;
    // Territory to the start days of its automatic prices still to come: App Store Connect
    // derives them from the base territory's price of that day, so they are that change.
    std::map<std::string, std::set<std::int64_t>> automaticStarts;
    // Automatic prices are read first, so within each territory their candidates come before the
    // manual ones in byTerritory.
    for (const std::string relationship : {"automaticPrices", "manualPrices"}) {
        // Either list missing would leave its changes out of the count: the read fails whole.
        const std::optional<AppleCollectionResult> list
            = co_await schedules_.fetchSchedulePricesList(token, relationship, scheduleId);
        alive.check();
        if (!list) {
            continue;
        }
        const IncludedIndex index = AppleTransport::buildIncludedIndex(list->included);
        for (const Json& entry : list->data) {
            if (std::optional<PriceCandidate> candidate
                = AppleIapPriceSchedules::candidateFromScheduleEntry(entry, index, *ladders, now)) {
                const std::string territory = toUpperAscii(candidate->price.territoryCode);
                // Only automatic prices still to start are recorded as starts; a past or current
                // one cannot follow a base change that is still to come.
                if (relationship == "automaticPrices" && candidate->startDate && candidate->startDate->isAfter(now)) {
                    automaticStarts[territory].insert(candidate->startDate->microsecondsSinceEpoch());
                }
                byTerritory[territory].push_back(std::move(*candidate));
            }
        }
    }
    // Every future entry is a change of its own: a schedule can hold several, and showing only
    // one hides a later price that would end the next.
    std::vector<AppleUpcomingPriceChange> changes;
    // byTerritory is a std::map, so changes come out in territory code order and, within one
    // territory, in start order.
    for (const auto& [territory, candidates] : byTerritory) {
        std::optional<PriceCandidate> current;
        std::vector<PriceCandidate> future;
        for (const PriceCandidate& candidate : candidates) {
            if (candidate.isCurrent) {
                // Of several current prices, the one isCandidatePreferred picks gives the starting
                // amount for the first change.
                if (!current || AppleIapPriceSchedules::isCandidatePreferred(candidate, *current)) {
                    current = candidate;
                }
            } else if (candidate.startDate && candidate.startDate->isAfter(now)) {
                // Only a price still to start is a scheduled change; one that has ended is history.
                future.push_back(candidate);
            }
        }
        // The sort is stable. On one start day the automatic entry, read first, stays ahead of the
        // manual one and is the one kept below.
        std::ranges::stable_sort(future, [](const PriceCandidate& a, const PriceCandidate& b) {
            return a.startDate->isBefore(*b.startDate);
        });
        std::optional<double> before = current ? std::optional<double>(current->price.amount) : std::nullopt;
        std::optional<DateTime> lastStart;
        const auto automatic = automaticStarts.find(territory);
        for (const PriceCandidate& candidate : future) {
            if (lastStart && *lastStart == *candidate.startDate) {
                continue;  // an automatic and a manual price of one day are one change
            }
            lastStart = candidate.startDate;
            // before moves on even for a change later skipped as following the base, so the next
            // listed change still starts from the right amount. Example: current 4.99, then 5.99
            // and 6.99 in the future gives 4.99 to 5.99 and 5.99 to 6.99.
            const std::optional<double> from = before;
            before = candidate.price.amount;
            // An automatic price follows the base territory's change of its day and goes with it:
            // it is listed under that change, never as a change that could be reverted alone.
            const bool followsBase = !base.empty() && territory != base && automatic != automaticStarts.end()
                && automatic->second.contains(candidate.startDate->microsecondsSinceEpoch());
            if (followsBase) {
                continue;
            }
            changes.push_back(AppleUpcomingPriceChange{
                .territoryCode = territory,
                .currencyCode = toUpperAscii(candidate.price.currencyCode),
                .currentPrice = from,
                .newPrice = candidate.price.amount,
                .effectiveDate = candidate.startDate->toUtc(),
            });
        }
    }
    // The territories each base change takes along.
    for (AppleUpcomingPriceChange& change : changes) {
        // Example: base USA changes on day D, and FRA and DEU have automatic prices starting on D.
        // The USA change then lists DEU and FRA, in map order, as covered territories.
        if (change.territoryCode != base) {
            continue;
        }
        for (const auto& [territory, starts] : automaticStarts) {
            if (territory != base && starts.contains(change.effectiveDate.microsecondsSinceEpoch())) {
                change.coveredTerritories.push_back(territory);
            }
        }
    }
    co_return changes;
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>>
AppleScheduledPriceChanges::fetchSubscriptionChanges(std::string bundleId, std::string token, EntityReference reference)
{
    const Liveness::Token alive = liveness_.token();
    const std::string subscriptionId = co_await resolveSubscriptionId(bundleId, token, reference);
    alive.check();
    if (subscriptionId.empty()) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    const AppleCollectionResult prices
        = co_await subscriptionPrices_.fetchSubscriptionPricesCollection(token, subscriptionId);
    alive.check();
    // No price items means no candidates and nothing to list.
    if (prices.data.empty()) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    const DateTime now = clock_.now().toUtc();
    const IncludedIndex index = AppleTransport::buildIncludedIndex(prices.included);
    // buckets holds each plan's current price per territory; these become the starting amounts of
    // each plan's first changes.
    const SubscriptionPlanPriceBuckets buckets = subscriptionPlanPriceBucketsFromIndex(index, prices.data, now);
    // Every future price of every plan is listed: a new price removes them all, so a later one
    // hidden behind the next, or one of the MONTHLY plan, would be removed without being named.
    std::map<std::string, std::map<std::string, std::vector<PriceCandidate>>> futureByPlan;
    for (const Json& item : prices.data) {
        std::optional<SubscriptionPlanPriceCandidate> found = subscriptionPlanPriceCandidateFromItem(index, item, now);
        // Only non-current items with a start date are kept. They are grouped by plan type, then
        // by upper-cased territory.
        if (found && !found->candidate.isCurrent && found->candidate.startDate) {
            const std::string territory = toUpperAscii(found->candidate.price.territoryCode);
            futureByPlan[found->planType][territory].push_back(std::move(found->candidate));
        }
    }
    std::vector<AppleUpcomingPriceChange> changes;
    // Plans are taken upfront first, then monthly. A plan type outside these two is never listed.
    for (const std::string plan : {kUpfrontPlanType, kMonthlyPlanType}) {
        const auto future = futureByPlan.find(plan);
        if (future == futureByPlan.end()) {
            continue;
        }
        const auto current = buckets.current.find(plan);
        std::vector<AppleUpcomingPriceChange> ofPlan = buildUpcomingChangesFromTimelines(
            current == buckets.current.end() ? PriceCandidateMap{} : current->second, future->second, plan);
        std::ranges::move(ofPlan, std::back_inserter(changes));
    }
    // UPFRONT first on the same day: the plans were listed in that order.
    std::ranges::stable_sort(changes, [](const AppleUpcomingPriceChange& a, const AppleUpcomingPriceChange& b) {
        if (a.territoryCode != b.territoryCode) {
            return a.territoryCode < b.territoryCode;
        }
        return a.effectiveDate.isBefore(b.effectiveDate);
    });
    co_return changes;
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult>
AppleScheduledPriceChanges::revertOfKind(PricingEntity entity, std::string bundleId, std::string token,
                                         EntityReference reference, std::set<std::string> territories)
{
    switch (entity.type) {
    case EntityType::subscription:
        co_return co_await revertSubscription(bundleId, token, reference, territories);
    case EntityType::appPrice:
        // Thrown rather than returned, so an app price never reads as zero prices reverted.
        throw UnsupportedOperationError("Reverting upcoming app price changes is not supported yet.");
    case EntityType::inAppPurchase:
    case EntityType::nonRenewingSubscription: {
        const std::string label = labelOf(entity.type);
        co_return co_await revertInAppPurchase(std::move(entity), bundleId, token, reference, label, territories);
    }
    }
    co_return AppleRevertUpcomingPriceChangesResult{};
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult>
AppleScheduledPriceChanges::revertInAppPurchase(PricingEntity entity, std::string bundleId, std::string token,
                                                EntityReference reference, std::string label,
                                                std::set<std::string> territories)
{
    const Liveness::Token alive = liveness_.token();
    const std::string purchaseId = co_await resolvePurchaseId(entity, bundleId, token, reference);
    alive.check();
    // With no purchase id, and likewise with no schedule below, the result has zero counts and
    // nothing is written.
    if (purchaseId.empty()) {
        co_return AppleRevertUpcomingPriceChangesResult{};
    }
    const std::optional<IapPriceScheduleInfo> schedule
        = co_await scheduleWriter_.fetchPriceScheduleInfo(purchaseId, token);
    alive.check();
    if (!schedule) {
        co_return AppleRevertUpcomingPriceChangesResult{};
    }
    // The schedule is written whole or not at all: a partial read would drop prices.
    const std::vector<IapScheduledPrice> manual
        = co_await scheduleWriter_.fetchManualPrices(schedule->scheduleId, token);
    alive.check();
    const DateTime now = clock_.now().toUtc();
    const std::set<std::string> codes = normalizedTerritories(territories);
    std::vector<IapScheduledPrice> kept;
    std::vector<IapScheduledPrice> removed;
    for (const IapScheduledPrice& price : manual) {
        // A start date that does not parse counts as not in the future, so that price is kept.
        const std::optional<DateTime> start = parseUsPacificDate(price.startDate.value_or(""));
        const bool future = start && start->isAfter(now);
        // An empty territory set selects every territory. Otherwise the price's upper-cased
        // territory must be among the requested codes.
        const bool chosen = codes.empty() || codes.contains(toUpperAscii(price.territory));
        (future && chosen ? removed : kept).push_back(price);
    }
    // Nothing in the future in the chosen territories: no write, and zero counts.
    if (removed.empty()) {
        co_return AppleRevertUpcomingPriceChangesResult{};
    }
    // The price that gave way to a removed one runs on, so the timeline keeps no gap.
    for (IapScheduledPrice& price : kept) {
        // Example: kept price A ends on day D, removed price B starts on D, and no kept price
        // starts on D. A's end date is cleared so that A runs on. If a kept price C also starts on
        // D, A keeps its end.
        const bool endedByRemoved = price.endDate && std::ranges::any_of(removed, [&](const IapScheduledPrice& gone) {
                                        return gone.territory == price.territory && gone.startDate == price.endDate;
                                    });
        const bool followed = std::ranges::any_of(kept, [&](const IapScheduledPrice& other) {
            return other.territory == price.territory && price.endDate && other.startDate == price.endDate;
        });
        if (endedByRemoved && !followed) {
            price.endDate.reset();
        }
    }
    // Checked after the removal is worked out but before any write: the body needs a base
    // territory, and the error names the purchase.
    if (!schedule->baseTerritoryId) {
        throw Exception(label + ": the price schedule of " + purchaseId
                        + " names no base territory; its scheduled prices were not reverted");
    }
    const std::vector<IapScheduledPrice> remaining
        = AppleInAppPurchasePriceWriter::mergeSchedule(kept, {}, usPacificToday(now));
    Json body = AppleInAppPurchasePriceWriter::buildScheduleBody(purchaseId, *schedule->baseTerritoryId, remaining,
                                                                 stampOf(now));
    // The whole schedule without the reverted prices: it replaces what the store holds.
    co_await transport_.postJson(std::move(body), token, AppleInAppPurchasePriceWriter::kSchedulesPath,
                                 Repeatable::yes);
    alive.check();
    logInfo(kLog, label + ": reverted " + std::to_string(removed.size()) + " scheduled prices of " + purchaseId);
    // The count is the number of removed manual prices. Nothing is skipped on this path, because
    // one post replaces the whole schedule.
    co_return AppleRevertUpcomingPriceChangesResult{.deletedCount = static_cast<int>(removed.size()),
                                                    .skippedCount = 0};
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult>
AppleScheduledPriceChanges::revertSubscription(std::string bundleId, std::string token, EntityReference reference,
                                               std::set<std::string> territories)
{
    const Liveness::Token alive = liveness_.token();
    const std::string subscriptionId = co_await resolveSubscriptionId(bundleId, token, reference);
    alive.check();
    if (subscriptionId.empty()) {
        co_return AppleRevertUpcomingPriceChangesResult{};
    }
    const AppleCollectionResult prices
        = co_await subscriptionPrices_.fetchSubscriptionPricesCollection(token, subscriptionId);
    alive.check();
    // The ids of future price items in the chosen territories, each listed once, in the order the
    // items came.
    const std::vector<std::string> ids = findFutureItemIds(AppleTransport::buildIncludedIndex(prices.included),
                                                           prices.data, clock_.now().toUtc(), territories);
    const DeletePriceResourcesResult deleted
        = co_await deleter_.deletePriceResources(ids, token, "Subscription", "/v1/subscriptionPrices", true);
    co_return AppleRevertUpcomingPriceChangesResult{.deletedCount = deleted.deletedCount,
                                                    .skippedCount = static_cast<int>(deleted.skippedIds.size())};
}

std::vector<std::string> AppleScheduledPriceChanges::findFutureItemIds(const IncludedIndex& index,
                                                                       const std::vector<Json>& items,
                                                                       const DateTime& now,
                                                                       const std::set<std::string>& territories)
{
    const std::set<std::string> codes = normalizedTerritories(territories);
    std::vector<std::string> ids;
    for (const Json& item : items) {
        const std::string id = memberText(item, "id");
        // startDate is preferred, and effectiveDate is used when it is absent. An item with
        // neither, or with no id, is skipped.
        const Json* start = firstPresent(memberObject(item, "attributes"), {"startDate", "effectiveDate"});
        if (id.empty() || start == nullptr) {
            continue;
        }
        // Text or numeric start values are parsed as US Pacific dates. An unparsable value, or one
        // not strictly after now, is skipped, so a price starting exactly now is not reverted.
        const std::optional<DateTime> instant = parseUsPacificDate(textOrNumber(*start).value_or(""));
        if (!instant || !instant->isAfter(now)) {
            continue;
        }
        if (!codes.empty()) {
            // The territory is read from the item and its included resources. When codes were
            // given, an item whose territory cannot be found is left out.
            const std::optional<std::string> territory = extractTerritoryIso3FromItem(item, index);
            if (!territory || !codes.contains(toUpperAscii(*territory))) {
                continue;
            }
        }
        // A linear search keeps first-seen order while dropping duplicate ids.
        if (std::ranges::find(ids, id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::vector<AppleUpcomingPriceChange> AppleScheduledPriceChanges::buildUpcomingChangesFromTimelines(
    const PriceCandidateMap& current, const std::map<std::string, std::vector<PriceCandidate>>& scheduled,
    const std::optional<std::string>& planType)
{
    std::vector<AppleUpcomingPriceChange> changes;
    for (const auto& [territory, candidates] : scheduled) {
        std::vector<PriceCandidate> dated;
        // Candidates without a start date cannot be placed on the timeline and are dropped.
        for (const PriceCandidate& candidate : candidates) {
            if (candidate.startDate) {
                dated.push_back(candidate);
            }
        }
        std::ranges::stable_sort(dated, [](const PriceCandidate& a, const PriceCandidate& b) {
            return a.startDate->isBefore(*b.startDate);
        });
        const auto now = current.find(territory);
        // The territory's current price, if any, is the starting amount of its first change.
        std::optional<double> before
            = now == current.end() ? std::nullopt : std::optional<double>(now->second.price.amount);
        std::optional<DateTime> lastStart;
        for (const PriceCandidate& candidate : dated) {
            if (lastStart && *lastStart == *candidate.startDate) {
                continue;  // one price per day: the store keeps no second one
            }
            // After the stable sort, the price kept for a day is the one that came first in the
            // input.
            lastStart = candidate.startDate;
            changes.push_back(AppleUpcomingPriceChange{
                .territoryCode = territory,
                .currencyCode = toUpperAscii(candidate.price.currencyCode),
                .currentPrice = before,
                .newPrice = candidate.price.amount,
                .effectiveDate = candidate.startDate->toUtc(),
                .coveredTerritories = {},
                .planType = planType,
            });
            // before moves only for kept changes. Example: current 9.99, then 12.99 on day 1 and
            // 14.99 on day 2, gives 9.99 to 12.99 and 12.99 to 14.99; a second day-1 price leaves
            // the next change's starting amount unchanged.
            before = candidate.price.amount;
        }
    }
    return changes;
}

}  // namespace ferrolin
