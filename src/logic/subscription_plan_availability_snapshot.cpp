/*
 * Reads a subscription's plan availabilities from store JSON items into records that pair a plan
 * type with a set of alpha-3 territories, and answers where a plan is priced.
 * parseSubscriptionPlanAvailabilities takes each item's territories from a map gathered by
 * availability id, or else from the item's own relationship. It normalizes every code with
 * planTerritoryCode and sorts the records by type, and the snapshot's lookups then take the first
 * record of a type.
 */
#include "logic/subscription_plan_availability_snapshot.h"

#include <algorithm>

#include "foundation/json.h"
#include "foundation/text.h"
#include "logic/subscription_plan_type.h"
#include "models/iso_mappings.h"

namespace ferrolin {
namespace {

// An item with no "attributes" counts as an up-front plan, as subscriptionPlanType does for
// attributes without "planType".
std::string planTypeOf(const Json& item)
{
    const Json* attributes = presentValue(item, "attributes");
    return attributes != nullptr ? subscriptionPlanType(*attributes) : kUpfrontPlanType;
}

}  // namespace

std::optional<std::set<std::string>>
SubscriptionPlanAvailabilitySnapshot::territoriesFor(std::string_view planType) const
{
    // Only the requested type is normalized; records from parseSubscriptionPlanAvailabilities
    // already hold "UPFRONT" or "MONTHLY", so " monthly " finds the monthly plan.
    const std::string wanted = upperTrimmed(planType);
    const auto plan = std::find_if(plans.begin(), plans.end(), [&](const AppleSubscriptionPlanAvailability& entry) {
        return entry.planType == wanted;
    });
    return plan == plans.end() ? std::nullopt : std::optional<std::set<std::string>>(plan->territories);
}

std::set<std::string>
SubscriptionPlanAvailabilitySnapshot::territoriesForPricing(std::string_view planType,
                                                            const std::set<std::string>& fallback) const
{
    // A listed plan whose set is empty returns that empty set; only a plan missing from the
    // snapshot reaches the fallback check.
    if (std::optional<std::set<std::string>> territories = territoriesFor(planType)) {
        return std::move(*territories);
    }
    return hasPlans() ? std::set<std::string>{} : fallback;
}

std::string planTerritoryCode(std::string_view code)
{
    return iso3OrSame(upperTrimmed(code));
}

std::set<std::string> territoryIdsFromRelationship(const Json& item)
{
    // A missing level anywhere in relationships → availableTerritories → data gives an empty set,
    // not an error.
    const Json* relationships = presentValue(item, "relationships");
    const Json* territories = relationships != nullptr ? presentValue(*relationships, "availableTerritories") : nullptr;
    const Json* data = territories != nullptr ? presentValue(*territories, "data") : nullptr;
    std::set<std::string> codes;
    if (data == nullptr || !data->is_array()) {
        return codes;
    }
    for (const Json& element : *data) {
        if (!element.is_object()) {
            continue;
        }
        // An object without a string "id" gives "", which stays empty and is dropped below.
        const std::string code = planTerritoryCode(optionalString(element, "id").value_or(""));
        if (!code.empty()) {
            codes.insert(code);
        }
    }
    return codes;
}

std::vector<AppleSubscriptionPlanAvailability>
parseSubscriptionPlanAvailabilities(const std::vector<Json>& items,
                                    const std::map<std::string, std::set<std::string>>& territoriesByAvailabilityId)
{
    std::vector<AppleSubscriptionPlanAvailability> plans;
    for (const Json& item : items) {
        const std::string id = trim(optionalString(item, "id").value_or(""));
        if (id.empty()) {
            continue;
        }
        // A gathered entry wins even when its set is empty; the relationship is read only when the
        // id has no entry at all.
        const auto gathered = territoriesByAvailabilityId.find(id);
        const std::set<std::string> listed
            = gathered != territoriesByAvailabilityId.end() ? gathered->second : territoryIdsFromRelationship(item);
        std::set<std::string> territories;
        // Gathered codes are normalized like relationship codes, so the set merges codes that map
        // alike, such as "us" and "USA".
        for (const std::string& code : listed) {
            const std::string normalized = planTerritoryCode(code);
            if (!normalized.empty()) {
                territories.insert(normalized);
            }
        }
        plans.push_back(
            AppleSubscriptionPlanAvailability{.planType = planTypeOf(item), .territories = std::move(territories)});
    }
    // Stable, so items of one type keep their input order and territoriesFor picks the earliest.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const AppleSubscriptionPlanAvailability& a, const AppleSubscriptionPlanAvailability& b) {
                         return a.planType < b.planType;
                     });
    return plans;
}

}  // namespace ferrolin
