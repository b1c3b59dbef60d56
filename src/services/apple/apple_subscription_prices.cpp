#include "services/apple/apple_subscription_prices.h"

#include <exception>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/apple/apple_subscription_price_items.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = "AppleClient";

// The fields the price readers use, so that one request sequence brings amounts, territories
// and currencies together.
QueryParameters subscriptionPriceQuery()
{
    return {{"include", "subscriptionPricePoint,territory"},
            {"limit", "200"},
            {"fields[subscriptionPrices]", "startDate,preserved,planType,territory,subscriptionPricePoint"},
            {"fields[subscriptionPricePoints]", "customerPrice,territory"},
            {"fields[territories]", "currency"}};
}

QueryParameters filteredBySubscription(const std::string& subscriptionId, QueryParameters rest)
{
    QueryParameters query{{"filter[subscription]", subscriptionId}};
    query.insert(query.end(), rest.begin(), rest.end());
    return query;
}

}  // namespace

AppleSubscriptionPrices::AppleSubscriptionPrices(AppleTransport& transport, const Clock& clock)
    : transport_(transport)
    , clock_(clock)
{ }

QCoro::Task<std::vector<StorePrice>> AppleSubscriptionPrices::fetchSubscriptionPricesDirect(std::string token,
                                                                                            std::string subscriptionId)
{
    const AppleCollectionResult result = co_await fetchSubscriptionPricesCollection(token, subscriptionId);
    if (result.data.empty()) {
        co_return std::vector<StorePrice>{};
    }
    co_return canonicalSubscriptionPrices(subscriptionPlanPriceBuckets(result.included, result.data, clock_.now()));
}

QCoro::Task<AppleCollectionResult>
AppleSubscriptionPrices::fetchSubscriptionPricesCollection(std::string token, std::string subscriptionId)
{
    std::exception_ptr ownListFailure;
    try {
        AppleCollectionResult own = co_await transport_.fetchCollectionWithIncluded(
            token, "/v1/subscriptions/" + subscriptionId + "/prices", subscriptionPriceQuery());
        logInfo(kLog,
                "subresource /subscriptions/{id}/prices items=" + std::to_string(own.data.size())
                    + " for subscriptionId=" + subscriptionId);
        if (!own.data.empty()) {
            co_return own;
        }
    } catch (...) {
        ownListFailure = std::current_exception();
    }
    if (ownListFailure) {
        logWarning(kLog,
                   "subresource /subscriptions/{id}/prices failed; trying /subscriptionPrices filter for "
                   "subscriptionId="
                       + subscriptionId + ": " + errorText(ownListFailure));
    }

    std::exception_ptr filteredFailure;
    try {
        AppleCollectionResult filtered = co_await transport_.fetchCollectionWithIncluded(
            token, "/v1/subscriptionPrices", filteredBySubscription(subscriptionId, subscriptionPriceQuery()),
            okOrNotFound());
        logInfo(kLog,
                "collection /subscriptionPrices?filter[subscription] items=" + std::to_string(filtered.data.size())
                    + " for subscriptionId=" + subscriptionId);
        co_return filtered;
    } catch (...) {
        filteredFailure = std::current_exception();
    }
    logWarning(kLog, "fallback /subscriptionPrices filter failed: " + errorText(filteredFailure));
    if (ownListFailure) {
        // The first failure says more about the subscription than the fallback's.
        std::rethrow_exception(ownListFailure);
    }
    co_return AppleCollectionResult{};
}

QCoro::Task<std::vector<StorePrice>>
AppleSubscriptionPrices::fetchSubscriptionPricePointsDirect(std::string token, std::string subscriptionId)
{
    const std::vector<Json> items = co_await fetchSubscriptionPricePointsCollection(token, subscriptionId);
    if (items.empty()) {
        co_return std::vector<StorePrice>{};
    }
    co_return subscriptionPricePointPrices(items, clock_.now());
}

QCoro::Task<std::vector<Json>>
AppleSubscriptionPrices::fetchSubscriptionPricePointsCollection(std::string token, std::string subscriptionId)
{
    std::vector<Json> own = co_await transport_.fetchCollection(
        token, "/v1/subscriptions/" + subscriptionId + "/pricePoints", pageOf200());
    logInfo(kLog,
            "subresource /subscriptions/{id}/pricePoints items=" + std::to_string(own.size())
                + " for subscriptionId=" + subscriptionId);
    if (!own.empty()) {
        co_return own;
    }
    std::exception_ptr failure;
    try {
        std::vector<Json> filtered = co_await transport_.fetchCollection(
            token, "/v1/subscriptionPricePoints", filteredBySubscription(subscriptionId, pageOf200()), okOrNotFound());
        logInfo(kLog,
                "collection /subscriptionPricePoints?filter[subscription] items=" + std::to_string(filtered.size())
                    + " for subscriptionId=" + subscriptionId);
        co_return filtered;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning(kLog, "fallback /subscriptionPricePoints filter failed: " + errorText(failure));
    co_return std::vector<Json>{};
}

}  // namespace ferrolin
