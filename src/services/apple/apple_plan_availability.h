#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "logic/subscription_plan_availability_snapshot.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;

// Reads in which territories each plan type of an auto-renewable subscription is available.
class ApplePlanAvailability {
public:
    // The transport is not owned and must outlive the reader.
    explicit ApplePlanAvailability(AppleTransport& transport);

    // /v1/subscriptions/{id}/planAvailabilities, plus one read of
    // /v1/subscriptionPlanAvailabilities/{id}/availableTerritories per record that lists no
    // territories, one after another. A failure is logged; `tolerant` turns it into the empty
    // snapshot, otherwise it propagates.
    [[nodiscard]] QCoro::Task<SubscriptionPlanAvailabilitySnapshot>
    fetchSubscriptionPlanAvailabilitySnapshot(bool tolerant, std::string token, std::string subscriptionId);

private:
    [[nodiscard]] QCoro::Task<SubscriptionPlanAvailabilitySnapshot> loadSnapshot(std::string token,
                                                                                 std::string subscriptionId);

    AppleTransport& transport_;
    Liveness liveness_{"ApplePlanAvailability"};  // last, so that it dies first
};

}  // namespace ferrolin
