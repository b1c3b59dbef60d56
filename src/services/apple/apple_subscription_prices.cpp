/*
 * Reads a subscription's price list from the store and turns it into one current price per
 * territory. fetchSubscriptionPricesCollection asks the transport for every page of
 * /subscriptions/{id}/prices, with each price's point and territory included.
 * fetchSubscriptionPricesDirect then hands the records, the included resources and the clock's
 * time to the bucketing and canonicalising helpers. Both methods check after each await that the
 * reader still lives before they touch its members.
 */
#include "services/apple/apple_subscription_prices.h"

#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_subscription_price_items.h"
#include "services/http/url_path.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

// The fields the price readers use, so that one request sequence brings amounts, territories
// and currencies together.
QueryParameters subscriptionPriceQuery()
{
    // The include and fields parameters pull each price's point and territory into the same pages
    // as the prices, so amount, territory and currency come in one request sequence; limit sets
    // 200 records per page.
    return {{"include", "subscriptionPricePoint,territory"},
            {"limit", "200"},
            {"fields[subscriptionPrices]", "startDate,preserved,planType,territory,subscriptionPricePoint"},
            {"fields[subscriptionPricePoints]", "customerPrice,territory"},
            {"fields[territories]", "currency"}};
}

}  // namespace

AppleSubscriptionPrices::AppleSubscriptionPrices(AppleTransport& transport, const Clock& clock)
    : transport_(transport)
    , clock_(clock)
{ }

QCoro::Task<std::vector<StorePrice>> AppleSubscriptionPrices::fetchSubscriptionPricesDirect(std::string token,
                                                                                            std::string subscriptionId)
{
    const Liveness::Token alive = liveness_.token();
    const AppleCollectionResult result = co_await fetchSubscriptionPricesCollection(token, subscriptionId);
    alive.check();
    // With no price records there is nothing to bucket, so the included resources and the clock
    // are never consulted.
    if (result.data.empty()) {
        co_return std::vector<StorePrice>{};
    }
    co_return canonicalSubscriptionPrices(subscriptionPlanPriceBuckets(result.included, result.data, clock_.now()));
}

QCoro::Task<AppleCollectionResult>
AppleSubscriptionPrices::fetchSubscriptionPricesCollection(std::string token, std::string subscriptionId)
{
    const Liveness::Token alive = liveness_.token();
    AppleCollectionResult prices = co_await transport_.fetchCollectionWithIncluded(
        token, "/v1/subscriptions/" + pathSegment(subscriptionId) + "/prices", subscriptionPriceQuery());
    alive.check();
    logInfo(kLog,
            "subresource /subscriptions/{id}/prices items=" + std::to_string(prices.data.size())
                + " for subscriptionId=" + subscriptionId);
    co_return prices;
}

}  // namespace ferrolin
