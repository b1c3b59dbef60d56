#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "logic/apple_entity_reference.h"
#include "logic/price_candidate.h"
#include "models/pricing_entity.h"
#include "services/apple/apple_iap_price_schedules.h"
#include "services/apple/apple_in_app_purchase_price_writer.h"
#include "services/apple/apple_price_resource_deleter.h"
#include "services/apple/apple_resource_resolver.h"
#include "services/apple/apple_subscription_prices.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/apple/json_api_members.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTerritoryLadders;
class AppleTransport;
class Clock;

// The prices App Store Connect holds for a later date, read and reverted with a token the caller
// signed. A scheduled change is a price whose start lies strictly after now; each call takes now
// once. Zone-less dates (the bare dates App Store Connect sends) are US Pacific calendar days
// (parseUsPacificDate), whatever the machine's time zone.
class AppleScheduledPriceChanges {
public:
    // The dependencies are not owned and must outlive the reader.
    AppleScheduledPriceChanges(AppleTransport& transport, AppleResourceResolver& resolver,
                               AppleTerritoryLadders& ladders, const Clock& clock);

    // By kind: an in-app purchase's schedule (every future entry, by territory then date, each
    // with the price it follows), an auto-renewable subscription's prices of both plans (every
    // future one, marked with its plan, each with the price of its plan it follows; by territory,
    // then date, UPFRONT before MONTHLY on one day), since a subscription's new price removes
    // the scheduled prices of every plan it writes; app prices have none. Never fails: a failure is logged ("ASC fetch upcoming price change
    // failed for <entity id>: <error>") and gives none.
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchUpcomingOfKind(PricingEntity entity, std::string bundleId, std::string token, EntityReference reference);

    // Removes the future prices of the territories (every territory when the set holds no
    // usable code). A subscription's are deleted one by one, those App Store Connect no longer
    // lets go counted as skipped; an in-app purchase's schedule is written again without them,
    // since App Store Connect deletes no single in-app purchase price. App prices throw.
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertOfKind(PricingEntity entity, std::string bundleId, std::string token, EntityReference reference,
                 std::set<std::string> territories);

    // The distinct ids, in first-seen order, of the price items whose "startDate" (else
    // "effectiveDate") lies strictly after `now`, limited to the territories when the set holds
    // any code (trimmed, upper-cased).
    [[nodiscard]] static std::vector<std::string> findFutureItemIds(const IncludedIndex& index,
                                                                    const std::vector<Json>& items, const DateTime& now,
                                                                    const std::set<std::string>& territories);

    // One change per dated scheduled candidate (one per territory and day), codes ascending,
    // then by start: each from the price before it, the first from the territory's current
    // price when it has one; each marked with `planType` when one is given.
    [[nodiscard]] static std::vector<AppleUpcomingPriceChange>
    buildUpcomingChangesFromTimelines(const PriceCandidateMap& current,
                                      const std::map<std::string, std::vector<PriceCandidate>>& scheduled,
                                      const std::optional<std::string>& planType = std::nullopt);

private:
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchOfKind(PricingEntity entity, std::string bundleId, std::string token, EntityReference reference);
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchInAppPurchaseChanges(PricingEntity entity, std::string bundleId, std::string token, EntityReference reference);
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchSubscriptionChanges(std::string bundleId, std::string token, EntityReference reference);
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertInAppPurchase(PricingEntity entity, std::string bundleId, std::string token, EntityReference reference,
                        std::string label, std::set<std::string> territories);
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertSubscription(std::string bundleId, std::string token, EntityReference reference,
                       std::set<std::string> territories);
    // The purchase id of an in-app purchase or non-renewing subscription; empty when none.
    [[nodiscard]] QCoro::Task<std::string> resolvePurchaseId(PricingEntity entity, std::string bundleId,
                                                             std::string token, EntityReference reference);
    [[nodiscard]] QCoro::Task<std::string> resolveSubscriptionId(std::string bundleId, std::string token,
                                                                 EntityReference reference);

    AppleTransport& transport_;
    AppleResourceResolver& resolver_;
    AppleTerritoryLadders& ladders_;
    const Clock& clock_;
    AppleIapPriceSchedules schedules_;
    AppleSubscriptionPrices subscriptionPrices_;
    AppleInAppPurchasePriceWriter scheduleWriter_;
    ApplePriceResourceDeleter deleter_;
    Liveness liveness_{"AppleScheduledPriceChanges"};  // last, so that it dies first
};

}  // namespace ferrolin
