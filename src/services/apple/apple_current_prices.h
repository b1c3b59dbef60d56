#pragma once

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/apple_entity_reference.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
#include "services/apple/apple_iap_price_schedules.h"
#include "services/apple/apple_read_failures.h"
#include "services/apple/apple_resource_resolver.h"
#include "services/apple/apple_subscription_prices.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTerritoryLadders;
class AppleTransport;
class Clock;

// The price in effect per territory for one Apple product, read with a token the caller signed.
// Each product kind walks its own chain of sources and stops at the first that gives rows:
// in-app purchases their price schedule; non-renewing subscriptions their schedule, whatever
// kind the store reports; auto-renewable subscriptions their price list, the prices their
// resource includes, and an in-app purchase of the same reference. Price points are what a
// product could be sold at, never what it is sold at, so no chain reads them as prices.
class AppleCurrentPrices {
public:
    // The dependencies are not owned and must outlive the reader.
    AppleCurrentPrices(AppleTransport& transport, AppleResourceResolver& resolver, AppleTerritoryLadders& ladders,
                       const Clock& clock);

    // The chain of the entity's kind; app prices give none. Never fails: a failure is logged
    // ("ASC fetch current prices failed for <entity id>: <error>") and gives none.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchPricesOfKind(PricingEntity entity, std::string bundleId,
                                                                         std::string token, EntityReference reference);

    // The same chain for a caller that must tell a product it could not read from one without
    // prices: every failed request of the chain propagates (the in-app purchase fallback of
    // auto-renewable subscriptions excepted, which only ends the chain).
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>>
    fetchPricesOfKindOrFail(PricingEntity entity, std::string bundleId, std::string token, EntityReference reference);

    // The in-app purchase chain: the purchase, its schedule, then the prices its answer includes.
    // Failures propagate, but those of the look-ups and schedule reads only when `failures` says so.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>>
    fetchInAppPurchaseLikePrices(std::optional<std::string> bundleId, PricingEntity entity, std::string token,
                                 EntityReference reference, AppleReadFailures failures = AppleReadFailures::logged);

    // The non-renewing chain over a resolved purchase: its schedule (when it has an id), then the
    // prices its answer includes. Failures propagate, those of the schedule reads only when
    // `failures` says so.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>>
    fetchNonRenewingSubscriptionPrices(PricingEntity entity, std::string token, EntityReference reference,
                                       ResolvedResource resolved,
                                       AppleReadFailures failures = AppleReadFailures::logged);

    // The auto-renewable chain. Failures propagate, except those of the in-app purchase source,
    // which only end the chain.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchSubscriptionPrices(std::string bundleId, std::string token,
                                                                               EntityReference reference);

private:
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchOfKind(PricingEntity entity, std::string bundleId,
                                                                   std::string token, EntityReference reference,
                                                                   AppleReadFailures failures);
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>>
    pricesIncludedWithInAppPurchase(std::string bundleId, std::string token, EntityReference reference);

    AppleResourceResolver& resolver_;
    AppleTerritoryLadders& ladders_;
    const Clock& clock_;
    AppleIapPriceSchedules schedules_;
    AppleSubscriptionPrices subscriptionPrices_;
    Liveness liveness_{"AppleCurrentPrices"};  // last, so that it dies first
};

}  // namespace ferrolin
