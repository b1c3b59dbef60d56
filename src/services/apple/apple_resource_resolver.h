#pragma once

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "logic/apple_entity_reference.h"
#include "models/pricing_models_fwd.h"
#include "services/apple/apple_read_failures.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;

// An App Store Connect resource as the API returned it, with the answer's included resources
// (always none for subscriptions).
struct ResolvedResource {
    Json data;  // the resource object: "id", "type", "attributes", "relationships"
    std::vector<Json> included{};

    bool operator==(const ResolvedResource&) const = default;
};

// Finds the App Store Connect resource behind an entity's reference. Every request carries the
// caller's token. The bundle id is the entity's app id (PricingEntity::appId).
class AppleResourceResolver {
public:
    // The transport is not owned and must outlive the resolver.
    explicit AppleResourceResolver(AppleTransport& transport);

    // GET /v1/apps filtered by bundle id (200 or 404): the first app's trimmed id, none when no
    // app or no id. Call it with a non-empty bundle id only (a blank filter is left out of the
    // query). Request failures propagate.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> resolveAppIdByBundleId(std::string bundleId,
                                                                                 std::string token);

    // In-app purchases and non-renewing subscriptions, with included price points: by resource
    // id first, then by product id (exact, case-sensitive) among the app's in-app purchases.
    // Failures are logged and the search goes on; when it finds nothing, it ends with none, or,
    // with failures propagated, with the first failure.
    [[nodiscard]] QCoro::Task<std::optional<ResolvedResource>>
    resolveInAppPurchaseResource(std::string bundleId, std::string token, EntityReference reference,
                                 AppleReadFailures failures = AppleReadFailures::logged);

    // Auto-renewable subscriptions: by product id through the app's subscription groups, then
    // GET /v1/subscriptions/{resourceId} (200 only). Request failures propagate, so a deleted
    // subscription surfaces as the transport's "Failed to fetch …" error.
    [[nodiscard]] QCoro::Task<std::optional<ResolvedResource>>
    resolveSubscriptionResource(std::string bundleId, std::string token, EntityReference reference);

    // The first subscription, group after group, whose trimmed product id equals `productId`
    // and whose trimmed id is non-empty; none for an empty bundle id or an unknown app.
    [[nodiscard]] QCoro::Task<std::optional<ResolvedResource>>
    resolveSubscriptionResourceByProductIdViaGroups(std::string bundleId, std::string token, std::string productId);

    // The trimmed id of the subscription resolveSubscriptionResource finds for the entity's
    // bundle id; none when it finds nothing or the id is empty. Failures propagate.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> resolveSubscriptionId(PricingEntity entity, std::string token,
                                                                                EntityReference reference);

private:
    // GET /v2/inAppPurchases/{id} with its price points: the resource when "data" is an object.
    [[nodiscard]] QCoro::Task<std::optional<ResolvedResource>> fetchInAppPurchase(std::string token,
                                                                                  std::string inAppPurchaseId);
    [[nodiscard]] QCoro::Task<std::optional<ResolvedResource>>
    findInAppPurchaseByProductId(std::string bundleId, std::string token, std::string productId);

    AppleTransport& transport_;
    Liveness liveness_{"AppleResourceResolver"};  // last, so that it dies first
};

}  // namespace ferrolin
