#pragma once

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "models/store_price.h"
#include "services/apple/apple_transport.h"

namespace ferrolin {

class Clock;

// Reads the current prices of an auto-renewable subscription from its price list
// (/v1/subscriptions/{id}/prices), the only place App Store Connect keeps them. Its price points
// are what could be charged, not what is, so they are never read as current prices, and a
// subscription without price records has none. Every request carries the caller's token.
class AppleSubscriptionPrices {
public:
    // The dependencies are not owned and must outlive the reader.
    AppleSubscriptionPrices(AppleTransport& transport, const Clock& clock);

    // The UPFRONT price of every territory in effect now, else its next one; codes ascending.
    // Errors of the price list propagate.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchSubscriptionPricesDirect(std::string token,
                                                                                     std::string subscriptionId);

    // Every page of the subscription's prices with their price points and territories included.
    // Errors propagate.
    [[nodiscard]] QCoro::Task<AppleCollectionResult> fetchSubscriptionPricesCollection(std::string token,
                                                                                       std::string subscriptionId);

private:
    AppleTransport& transport_;
    const Clock& clock_;
    Liveness liveness_{"AppleSubscriptionPrices"};  // last, so that it dies first
};

}  // namespace ferrolin
