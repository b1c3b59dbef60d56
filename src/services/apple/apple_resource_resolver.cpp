/*
 * Finds App Store Connect resources for pricing entities by chaining GET requests through the
 * transport. A bundle id leads to an app id, then to the app's in-app purchases or its
 * subscription groups and their subscriptions; a resource can also be fetched directly by id.
 * In-app purchase lookups try the resource id before the product id and keep the first failure,
 * which is logged or rethrown according to the AppleReadFailures choice. Subscription lookups try
 * the product id first and let request failures escape. Coroutines that await more than once hold
 * a Liveness token and check it after their awaits.
 */
#include "services/apple/apple_resource_resolver.h"

#include <exception>
#include <utility>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "models/pricing_entity.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

// The trimmed "id" of a resource; empty when absent.
std::string resourceId(const Json& resource)
{
    return trimmedText(resource, "id");
}

// The trimmed "attributes"."productId" of a resource; empty when absent.
std::string productIdOf(const Json& resource)
{
    return trimmedText(memberObject(resource, "attributes"), "productId");
}

bool matchesProductId(const Json& resource, const std::string& productId)
{
    // Both conditions must hold: a resource whose product id matches but whose id is blank is
    // skipped. So callers never receive an empty resource id from this test. The comparison is
    // exact after trimming.
    return productIdOf(resource) == productId && !resourceId(resource).empty();
}

}  // namespace

AppleResourceResolver::AppleResourceResolver(AppleTransport& transport)
    : transport_(transport)
{ }

QCoro::Task<std::optional<std::string>> AppleResourceResolver::resolveAppIdByBundleId(std::string bundleId,
                                                                                      std::string token)
{
    // A limit of 1 means only the first app matching the bundle filter is read.
    const QueryParameters query{{"filter[bundleId]", bundleId}, {"limit", "1"}};
    const Json answer = co_await transport_.getJson(token, "/v1/apps", okOrNotFound(), query);
    // A missing data member or an empty data array means no app, and gives none rather than an
    // error.
    if (!isPresent(answer, "data")) {
        co_return std::nullopt;
    }
    const Json& data = requireArray(answer, "data");
    if (data.empty()) {
        co_return std::nullopt;
    }
    const std::string id = resourceId(data.front());
    co_return id.empty() ? std::nullopt : std::optional<std::string>(id);
}

QCoro::Task<std::optional<ResolvedResource>>
AppleResourceResolver::resolveInAppPurchaseResource(std::string bundleId, std::string token, EntityReference reference,
                                                    AppleReadFailures failures)
{
    const Liveness::Token alive = liveness_.token();
    // Holds the first request failure across both lookup paths; a later failure is only logged.
    std::exception_ptr firstFailure;
    if (reference.hasResourceId()) {
        std::optional<ResolvedResource> byId;
        std::exception_ptr failure;
        try {
            byId = co_await fetchInAppPurchase(token, *reference.resourceId);
        } catch (...) {
            // Owner-destroyed errors escape at once. Any other failure is kept, so the product id
            // path still runs.
            rethrowIfOwnerDestroyed(std::current_exception());
            failure = std::current_exception();
        }
        // Placed outside the try, so it also runs after a caught failure.
        alive.check();
        if (failure) {
            logWarning(kLog, "Failed to fetch IAP by resource ID: " + errorText(failure));
            firstFailure = failure;
        }
        // byId can be none without any failure, when data is not an object. In that case the
        // product id path is tried next.
        if (byId) {
            co_return byId;
        }
    }
    // Finding the app needs a bundle id. With an empty one this path is skipped, and only the
    // resource id path counts.
    if (reference.hasProductId() && !bundleId.empty()) {
        std::exception_ptr failure;
        try {
            std::optional<ResolvedResource> byProductId
                = co_await findInAppPurchaseByProductId(bundleId, token, *reference.productId);
            // This check sits inside the try. If it throws, the error is caught and goes to
            // rethrowIfOwnerDestroyed first.
            alive.check();
            if (byProductId) {
                co_return byProductId;
            }
        } catch (...) {
            rethrowIfOwnerDestroyed(std::current_exception());
            failure = std::current_exception();
        }
        if (failure) {
            logWarning(kLog, "Failed to fetch IAP by productId via app: " + errorText(failure));
            // When both paths failed, the resource-id failure is kept, so propagate reports the
            // earlier one.
            firstFailure = firstFailure ? firstFailure : failure;
        }
    }
    // Nothing found after a failed request is not "no such purchase".
    if (failures == AppleReadFailures::propagate && firstFailure) {
        std::rethrow_exception(firstFailure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ResolvedResource>>
AppleResourceResolver::findInAppPurchaseByProductId(std::string bundleId, std::string token, std::string productId)
{
    const Liveness::Token alive = liveness_.token();
    const std::optional<std::string> appId = co_await resolveAppIdByBundleId(bundleId, token);
    alive.check();
    if (!appId) {
        co_return std::nullopt;
    }
    // pageOf200 sets limit=200 on the in-app purchase collection request for the app.
    const std::vector<Json> purchases = co_await transport_.fetchCollection(
        token, "/v1/apps/" + pathSegment(*appId) + "/inAppPurchasesV2", pageOf200());
    alive.check();
    // Each match is fetched again by id so its price points come included. If that fetch gives
    // none, the loop goes on to the next purchase with the same product id.
    for (const Json& purchase : purchases) {
        if (!matchesProductId(purchase, productId)) {
            continue;
        }
        std::optional<ResolvedResource> resolved = co_await fetchInAppPurchase(token, resourceId(purchase));
        alive.check();
        if (resolved) {
            co_return resolved;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ResolvedResource>> AppleResourceResolver::fetchInAppPurchase(std::string token,
                                                                                       std::string inAppPurchaseId)
{
    // include=pricePoints makes the answer carry the price points in its included member. They are
    // normalized through the transport before being returned.
    const QueryParameters query{{"include", "pricePoints"}};
    const Json answer
        = co_await transport_.getJson(token, "/v2/inAppPurchases/" + pathSegment(inAppPurchaseId), okOnly(), query);
    const Json* data = presentValue(answer, "data");
    if (data == nullptr || !data->is_object()) {
        co_return std::nullopt;
    }
    const Json* included = presentValue(answer, "included");
    // A missing included member gives an empty list, not none.
    co_return ResolvedResource{.data = *data,
                               .included = included != nullptr ? AppleTransport::normalizeIncluded(*included)
                                                               : std::vector<Json>{}};
}

QCoro::Task<std::optional<ResolvedResource>>
AppleResourceResolver::resolveSubscriptionResource(std::string bundleId, std::string token, EntityReference reference)
{
    const Liveness::Token alive = liveness_.token();
    // The product id is tried first, then the resource id. The by-id request passes no status set
    // and returns no included resources.
    if (reference.hasProductId()) {
        std::optional<ResolvedResource> byProductId
            = co_await resolveSubscriptionResourceByProductIdViaGroups(bundleId, token, *reference.productId);
        alive.check();
        if (byProductId) {
            co_return byProductId;
        }
    }
    if (reference.hasResourceId()) {
        const Json answer
            = co_await transport_.getJson(token, "/v1/subscriptions/" + pathSegment(*reference.resourceId));
        alive.check();
        const Json* data = presentValue(answer, "data");
        if (data != nullptr && data->is_object()) {
            co_return ResolvedResource{.data = *data, .included = {}};
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ResolvedResource>>
AppleResourceResolver::resolveSubscriptionResourceByProductIdViaGroups(std::string bundleId, std::string token,
                                                                       std::string productId)
{
    const Liveness::Token alive = liveness_.token();
    // Without a bundle id the app cannot be looked up, and resolveAppIdByBundleId must not be
    // called with an empty one.
    if (bundleId.empty()) {
        co_return std::nullopt;
    }
    const std::optional<std::string> appId = co_await resolveAppIdByBundleId(bundleId, token);
    alive.check();
    if (!appId) {
        co_return std::nullopt;
    }
    const std::vector<Json> groups = co_await transport_.fetchCollection(
        token, "/v1/apps/" + pathSegment(*appId) + "/subscriptionGroups", pageOf200());
    alive.check();
    // One group after the other: the first match ends the search without reading later groups.
    for (const Json& group : groups) {
        // A group without an id is skipped rather than building a path with an empty segment.
        const std::string groupId = resourceId(group);
        if (groupId.empty()) {
            continue;
        }
        const std::vector<Json> subscriptions = co_await transport_.fetchCollection(
            token, "/v1/subscriptionGroups/" + pathSegment(groupId) + "/subscriptions", pageOf200());
        alive.check();
        for (const Json& subscription : subscriptions) {
            if (matchesProductId(subscription, productId)) {
                // Returns the subscription object from the listing as it is, with no second fetch.
                co_return ResolvedResource{.data = subscription, .included = {}};
            }
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>>
AppleResourceResolver::resolveSubscriptionId(PricingEntity entity, std::string token, EntityReference reference)
{
    // The entity's appId serves as the bundle id for the lookup.
    const std::string bundleId = entity.appId();
    const std::optional<ResolvedResource> resolved = co_await resolveSubscriptionResource(bundleId, token, reference);
    if (!resolved) {
        co_return std::nullopt;
    }
    const std::string id = resourceId(resolved->data);
    co_return id.empty() ? std::nullopt : std::optional<std::string>(id);
}

}  // namespace ferrolin
