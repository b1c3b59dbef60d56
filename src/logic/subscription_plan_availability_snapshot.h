#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_fwd.h"
#include "models/apple_subscription_plan_availability.h"

namespace ferrolin {

// The plan availabilities of one auto-renewable subscription as read at one moment. A default
// value is the empty snapshot (no plans).
struct SubscriptionPlanAvailabilitySnapshot {
    // Ascending plan type ("MONTHLY" before "UPFRONT"); records of one type all stay, in order.
    std::vector<AppleSubscriptionPlanAvailability> plans{};

    [[nodiscard]] bool hasPlans() const { return !plans.empty(); }

    // The territories of the first plan of the trimmed, upper-cased type; none when no plan has it.
    [[nodiscard]] std::optional<std::set<std::string>> territoriesFor(std::string_view planType) const;

    // Where a plan gets prices: its listed territories; nowhere when other plans are listed but
    // not this one; the fallback when the snapshot holds no plan at all.
    [[nodiscard]] std::set<std::string> territoriesForPricing(std::string_view planType,
                                                              const std::set<std::string>& fallback) const;

    bool operator==(const SubscriptionPlanAvailabilitySnapshot&) const = default;
};

// A store territory id or code trimmed and upper-cased, a two-letter code replaced by its alpha-3
// code where the ISO table has one; empty stays empty.
[[nodiscard]] std::string planTerritoryCode(std::string_view code);

// The codes of the "availableTerritories" relationship's data list (planTerritoryCode of each
// object's "id", empty ones skipped); empty when the list is missing or no list.
[[nodiscard]] std::set<std::string> territoryIdsFromRelationship(const Json& item);

// One record per item with a non-empty trimmed "id": plan type "MONTHLY" when its "planType"
// says so (trimmed, any case), else "UPFRONT"; territories from `territoriesByAvailabilityId`
// under the trimmed id, else from the item's relationship. Sorted by plan type, stable.
[[nodiscard]] std::vector<AppleSubscriptionPlanAvailability>
parseSubscriptionPlanAvailabilities(const std::vector<Json>& items,
                                    const std::map<std::string, std::set<std::string>>& territoriesByAvailabilityId);

}  // namespace ferrolin
