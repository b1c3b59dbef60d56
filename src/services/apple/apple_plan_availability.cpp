/*
 * Builds the snapshot of which territories each plan availability record of one subscription
 * covers. The public fetch wraps loadSnapshot and decides what a failure becomes: it is logged,
 * then rethrown, or replaced by an empty snapshot when `tolerant` is set. loadSnapshot reads the
 * plan availability records with their territories included and fills an id-to-territories map.
 * For a record whose relationship names no territory, it makes one extra request. It then hands
 * the raw records and the map to parseSubscriptionPlanAvailabilities. Each coroutine takes a
 * liveness token and checks it after every await.
 */
#include "services/apple/apple_plan_availability.h"

#include <exception>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

// App Store Connect sends a relationship's territories only when the request includes them.
QueryParameters planAvailabilityQuery()
{
    return {{"include", "availableTerritories"}, {"limit", "200"}};
}

}  // namespace

ApplePlanAvailability::ApplePlanAvailability(AppleTransport& transport)
    : transport_(transport)
{ }

QCoro::Task<SubscriptionPlanAvailabilitySnapshot>
ApplePlanAvailability::fetchSubscriptionPlanAvailabilitySnapshot(bool tolerant, std::string token,
                                                                 std::string subscriptionId)
{
    const Liveness::Token alive = liveness_.token();
    std::exception_ptr failure;
    try {
        // On success the snapshot is returned straight from inside the try; only a failure reaches
        // the code below.
        co_return co_await loadSnapshot(token, subscriptionId);
    } catch (...) {
        // An error saying the reader was destroyed goes out at once, so it is neither logged nor
        // turned into an empty snapshot.
        rethrowIfOwnerDestroyed(std::current_exception());
        failure = std::current_exception();
    }
    alive.check();
    logWarning(kLog, "Failed to load subscription plan availability for " + subscriptionId + ": " + errorText(failure));
    if (!tolerant) {
        std::rethrow_exception(failure);
    }
    co_return SubscriptionPlanAvailabilitySnapshot{};
}

QCoro::Task<SubscriptionPlanAvailabilitySnapshot> ApplePlanAvailability::loadSnapshot(std::string token,
                                                                                      std::string subscriptionId)
{
    const Liveness::Token alive = liveness_.token();
    const AppleCollectionResult availabilities = co_await transport_.fetchCollectionWithIncluded(
        token, "/v1/subscriptions/" + pathSegment(subscriptionId) + "/planAvailabilities", planAvailabilityQuery());
    alive.check();
    std::map<std::string, std::set<std::string>> territoriesById;
    // One request after another: a subscription has few plan records.
    for (const Json& item : availabilities.data) {
        // A record without an id cannot key the map, so it gets no territories here.
        const std::string id = trimmedText(item, "id");
        if (id.empty()) {
            continue;
        }
        std::set<std::string> territories = territoryIdsFromRelationship(item);
        // An empty relationship means the territories were not included, so they are listed by
        // their own request. Codes that planTerritoryCode makes empty are dropped.
        if (territories.empty()) {
            const AppleCollectionResult listed = co_await transport_.fetchCollectionWithIncluded(
                token, "/v1/subscriptionPlanAvailabilities/" + pathSegment(id) + "/availableTerritories", pageOf200());
            alive.check();
            for (const Json& territory : listed.data) {
                const std::string code = planTerritoryCode(trimmedText(territory, "id"));
                if (!code.empty()) {
                    territories.insert(code);
                }
            }
        }
        // When two records share an id, the later record's territories replace the earlier ones.
        territoriesById.insert_or_assign(id, std::move(territories));
    }
    co_return SubscriptionPlanAvailabilitySnapshot{
        .plans = parseSubscriptionPlanAvailabilities(availabilities.data, territoriesById)};
}

}  // namespace ferrolin
