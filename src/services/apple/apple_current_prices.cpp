/*
 * Reads the price in effect per territory for one Apple product by walking a chain of sources for
 * its kind and returning the first that yields rows. fetchOfKind dispatches on the entity type.
 * In-app purchases and non-renewing subscriptions resolve the purchase through resolver_, try its
 * schedule through schedules_, then extract the prices included in the resolved answer.
 * Auto-renewable subscriptions try subscriptionPrices_, then the included prices, then an in-app
 * purchase look-up of the same reference. Territory ladders come from ladders_ when a schedule
 * read or an extraction needs them, and clock_ supplies the instant against which prices are
 * judged. Each coroutine takes a liveness_ token before its first await and checks it after every
 * await before it touches members again.
 */
#include "services/apple/apple_current_prices.h"

#include <exception>
#include <memory>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/apple/apple_guarded_read.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_subscription_price_items.h"
#include "services/apple/apple_territory_ladders.h"
#include "services/apple/json_api_members.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

std::string count(const std::vector<StorePrice>& prices)
{
    return std::to_string(prices.size());
}

// The resolved resource's trimmed id, else the reference's resource id.
std::string purchaseIdOf(const ResolvedResource& resolved, const EntityReference& reference)
{
    // Example: a resolved resource without an id and a reference whose resource id is " 42 " gives
    // "42". With neither, the result is empty and callers skip the schedule.
    const std::string id = memberText(resolved.data, "id");
    return id.empty() ? trim(reference.resourceId.value_or("")) : id;
}

}  // namespace

// schedules_ and subscriptionPrices_ are owned by this reader and built over the same transport
// and clock; resolver and ladders are only referenced.
AppleCurrentPrices::AppleCurrentPrices(AppleTransport& transport, AppleResourceResolver& resolver,
                                       AppleTerritoryLadders& ladders, const Clock& clock)
    : resolver_(resolver)
    , ladders_(ladders)
    , clock_(clock)
    , schedules_(transport, clock)
    , subscriptionPrices_(transport, clock)
{ }

QCoro::Task<std::vector<StorePrice>> AppleCurrentPrices::fetchPricesOfKind(PricingEntity entity, std::string bundleId,
                                                                           std::string token, EntityReference reference)
{
    // The prefix is built before the call because entity is moved into fetchOfKind in the same
    // expression, and the order in which arguments are evaluated is unspecified.
    const std::string prefix = "ASC fetch current prices failed for " + entity.id + ": ";
    // In logged mode the look-ups and schedule reads log their failures and give nothing. Whatever
    // still escapes is logged by emptyOnFailure and becomes an empty list, except the owner's
    // destruction, which it rethrows.
    co_return co_await emptyOnFailure(fetchOfKind(std::move(entity), std::move(bundleId), std::move(token),
                                                  std::move(reference), AppleReadFailures::logged),
                                      prefix);
}

QCoro::Task<std::vector<StorePrice>> AppleCurrentPrices::fetchPricesOfKindOrFail(PricingEntity entity,
                                                                                 std::string bundleId,
                                                                                 std::string token,
                                                                                 EntityReference reference)
{
    // Same dispatch in propagate mode, so look-up and schedule failures reach the caller instead
    // of reading as a product without prices.
    co_return co_await fetchOfKind(std::move(entity), std::move(bundleId), std::move(token), std::move(reference),
                                   AppleReadFailures::propagate);
}

QCoro::Task<std::vector<StorePrice>> AppleCurrentPrices::fetchOfKind(PricingEntity entity, std::string bundleId,
                                                                     std::string token, EntityReference reference,
                                                                     AppleReadFailures failures)
{
    const Liveness::Token alive = liveness_.token();
    // App prices have no chain here and give an empty list at once.
    switch (entity.type) {
    case EntityType::appPrice:
        co_return std::vector<StorePrice>{};
    case EntityType::inAppPurchase:
        co_return co_await fetchInAppPurchaseLikePrices(bundleId, entity, token, reference, failures);
    case EntityType::nonRenewingSubscription: {
        // By product id alone: a stored resource id may name a purchase that was since replaced.
        if (reference.hasProductId()) {
            // Dropping the resource id also makes purchaseIdOf depend on the resolved id alone,
            // since the reference passed on later carries no resource id.
            reference = EntityReference{.productId = reference.productId, .resourceId = std::nullopt};
        }
        std::optional<ResolvedResource> resolved
            = co_await resolver_.resolveInAppPurchaseResource(bundleId, token, reference, failures);
        alive.check();
        if (!resolved) {
            co_return std::vector<StorePrice>{};
        }
        co_return co_await fetchNonRenewingSubscriptionPrices(entity, token, reference, *resolved, failures);
    }
    case EntityType::subscription:
        // The subscription chain takes no failure mode, so fetchPricesOfKind and
        // fetchPricesOfKindOrFail run it alike and differ only in the outer emptyOnFailure.
        co_return co_await fetchSubscriptionPrices(bundleId, token, reference);
    }
    // Reached only when the type holds a value outside the listed cases.
    co_return std::vector<StorePrice>{};
}

QCoro::Task<std::vector<StorePrice>>
AppleCurrentPrices::fetchInAppPurchaseLikePrices(std::optional<std::string> bundleId, PricingEntity entity,
                                                 std::string token, EntityReference reference,
                                                 AppleReadFailures failures)
{
    const Liveness::Token alive = liveness_.token();
    const std::optional<ResolvedResource> resolved
        = co_await resolver_.resolveInAppPurchaseResource(bundleId.value_or(""), token, reference, failures);
    alive.check();
    if (!resolved) {
        co_return std::vector<StorePrice>{};
    }
    const std::string purchaseId = purchaseIdOf(*resolved, reference);
    // Ladders are loaded even without a purchase id, because the extraction of included prices at
    // the end needs them too. They are keyed by the entity's own type.
    const std::shared_ptr<const TerritoryLadderMap> ladders = co_await ladders_.loadTerritoryLadders(entity.type);
    alive.check();
    // Without a purchase id there is no schedule to ask for, so the chain goes straight to the
    // included prices.
    if (!purchaseId.empty()) {
        std::vector<StorePrice> scheduled
            = co_await schedules_.fetchScheduleStorePrices(purchaseId, token, "In-app purchase", ladders, failures);
        alive.check();
        // An empty schedule, whether it had no entries or its read failed in logged mode, falls
        // through to the prices the resolved answer includes.
        if (!scheduled.empty()) {
            co_return scheduled;
        }
    }
    co_return extractPricesFromResource(resolved->data, resolved->included, *ladders, clock_.now());
}

QCoro::Task<std::vector<StorePrice>> AppleCurrentPrices::fetchNonRenewingSubscriptionPrices(PricingEntity entity,
                                                                                            std::string token,
                                                                                            EntityReference reference,
                                                                                            ResolvedResource resolved,
                                                                                            AppleReadFailures failures)
{
    const Liveness::Token alive = liveness_.token();
    // These are always the ladders of non-renewing subscriptions, whatever type the entity
    // carries.
    const std::shared_ptr<const TerritoryLadderMap> ladders
        = co_await ladders_.loadTerritoryLadders(EntityType::nonRenewingSubscription);
    alive.check();
    const std::string purchaseId = purchaseIdOf(resolved, reference);
    if (purchaseId.empty()) {
        // Without an id there is no schedule to read, but the answer may still include prices.
        logInfo(kLog, "Non-renewing subscription: missing IAP id for " + entity.id);
        co_return extractPricesFromResource(resolved.data, resolved.included, *ladders, clock_.now());
    }
    const std::string type = memberText(memberObject(resolved.data, "attributes"), "inAppPurchaseType");
    const std::string upperType = toUpperAscii(type);
    // The type check only logs. For example, a resolved type "consumable" upper-cases to
    // "CONSUMABLE" and is logged, yet the schedule is still read; an absent type logs nothing.
    if (!type.empty() && upperType != "NON_RENEWING_SUBSCRIPTION" && upperType != "NON_RENEWABLE_SUBSCRIPTION") {
        logInfo(kLog, "Resolved IAP type " + type + " is not NON_RENEWING_SUBSCRIPTION for " + entity.id);
    }
    std::vector<StorePrice> scheduled = co_await schedules_.fetchScheduleStorePrices(
        purchaseId, token, "Non-renewing subscription", ladders, failures);
    alive.check();
    if (!scheduled.empty()) {
        co_return scheduled;
    }
    co_return extractPricesFromResource(resolved.data, resolved.included, *ladders, clock_.now());
}

QCoro::Task<std::vector<StorePrice>>
AppleCurrentPrices::fetchSubscriptionPrices(std::string bundleId, std::string token, EntityReference reference)
{
    const Liveness::Token alive = liveness_.token();
    const std::optional<ResolvedResource> resolved
        = co_await resolver_.resolveSubscriptionResource(bundleId, token, reference);
    alive.check();
    if (!resolved) {
        logInfo(kLog,
                "resolveSubscriptionResource => null for productId=" + reference.productId.value_or("")
                    + " resourceId=" + reference.resourceId.value_or(""));
        co_return std::vector<StorePrice>{};
    }
    const std::string subscriptionId = memberText(resolved->data, "id");
    logInfo(kLog,
            "resolved subscription id=" + subscriptionId + " included=" + std::to_string(resolved->included.size()));
    // An empty subscription id skips the direct list and goes to the included prices.
    if (!subscriptionId.empty()) {
        std::vector<StorePrice> direct
            = co_await subscriptionPrices_.fetchSubscriptionPricesDirect(token, subscriptionId);
        alive.check();
        logInfo(kLog, "direct /subscriptions/{id}/prices count=" + count(direct));
        if (!direct.empty()) {
            co_return direct;
        }
    }
    // Ladders are loaded only once the direct list gave nothing, since the rows of that list do
    // not need them.
    const std::shared_ptr<const TerritoryLadderMap> ladders
        = co_await ladders_.loadTerritoryLadders(EntityType::subscription);
    alive.check();
    std::vector<StorePrice> included
        = extractPricesFromResource(resolved->data, resolved->included, *ladders, clock_.now());
    logInfo(kLog, "fromIncluded count=" + count(included));
    if (!included.empty()) {
        co_return included;
    }
    // This last source swallows its own failures, so from here the chain can only end empty, not
    // fail.
    std::vector<StorePrice> viaInAppPurchase = co_await pricesIncludedWithInAppPurchase(bundleId, token, reference);
    alive.check();
    if (!viaInAppPurchase.empty()) {
        co_return viaInAppPurchase;
    }
    logInfo(kLog, "no current prices found via subscription nor IAP paths");
    co_return std::vector<StorePrice>{};
}

// Resolves the same reference as an in-app purchase, using the resolver's default failure mode,
// and extracts the prices its answer includes against subscription ladders.
QCoro::Task<std::vector<StorePrice>>
AppleCurrentPrices::pricesIncludedWithInAppPurchase(std::string bundleId, std::string token, EntityReference reference)
{
    const Liveness::Token alive = liveness_.token();
    try {
        const std::optional<ResolvedResource> purchase
            = co_await resolver_.resolveInAppPurchaseResource(bundleId, token, reference);
        alive.check();
        if (!purchase) {
            co_return std::vector<StorePrice>{};
        }
        const std::shared_ptr<const TerritoryLadderMap> ladders
            = co_await ladders_.loadTerritoryLadders(EntityType::subscription);
        alive.check();
        std::vector<StorePrice> prices
            = extractPricesFromResource(purchase->data, purchase->included, *ladders, clock_.now());
        logInfo(kLog, "fallback via IAP included count=" + count(prices));
        co_return prices;
    } catch (...) {
        // The last source only ends the chain; what it could not read is not worth a line.
        rethrowIfOwnerDestroyed(std::current_exception());
    }
    // Reached by any failure of this source other than the owner's destruction, which the catch
    // rethrows.
    co_return std::vector<StorePrice>{};
}

}  // namespace ferrolin
