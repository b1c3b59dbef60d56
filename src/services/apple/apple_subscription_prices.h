#pragma once

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "models/store_price.h"
#include "services/apple/apple_transport.h"

namespace ferrolin {

class Clock;

// Reads the current prices of an auto-renewable subscription from its price list and, as a
// later source, from its price points. Each source tries the subscription's own sub-resource
// first and the filtered collection second, exactly in that order. Every request carries the
// caller's token.
class AppleSubscriptionPrices {
public:
    // The dependencies are not owned and must outlive the reader.
    AppleSubscriptionPrices(AppleTransport& transport, const Clock& clock);

    // The UPFRONT price of every territory in effect now, else its next one; codes ascending.
    // Errors of the price list propagate.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchSubscriptionPricesDirect(std::string token,
                                                                                     std::string subscriptionId);

    // The subscription's prices with their price points and territories included:
    // /v1/subscriptions/{id}/prices, and when that fails or lists nothing,
    // /v1/subscriptionPrices filtered by the subscription (200 or 404). When both fail, the
    // first failure is rethrown; when only the second fails, the result is empty.
    [[nodiscard]] QCoro::Task<AppleCollectionResult> fetchSubscriptionPricesCollection(std::string token,
                                                                                       std::string subscriptionId);

    // One price per territory from the subscription's price points. Errors of the first request
    // propagate.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchSubscriptionPricePointsDirect(std::string token,
                                                                                          std::string subscriptionId);

    // /v1/subscriptions/{id}/pricePoints (its failure propagates), and when that lists nothing,
    // /v1/subscriptionPricePoints filtered by the subscription (200 or 404; a failure gives no
    // items).
    [[nodiscard]] QCoro::Task<std::vector<Json>> fetchSubscriptionPricePointsCollection(std::string token,
                                                                                        std::string subscriptionId);

private:
    AppleTransport& transport_;
    const Clock& clock_;
};

}  // namespace ferrolin
