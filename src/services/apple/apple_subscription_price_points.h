#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/apple/apple_collection_pager.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;

// The price points of an auto-renewable subscription as App Store Connect lists them
// (/v1/subscriptions/{id}/pricePoints). Their ids are the store's own and opaque: a write names
// a point it read here, never one it built. Every request carries the caller's token.
class AppleSubscriptionPricePoints {
public:
    // Territories named by one filter[territory].
    static constexpr std::size_t kTerritoriesPerRead = 25;
    // Territory (upper-case alpha-3) to its points as (customer price, id), in the store's order.
    using ByTerritory = std::map<std::string, std::vector<std::pair<double, std::string>>>;

    // The transport is not owned and must outlive the reader.
    explicit AppleSubscriptionPricePoints(AppleTransport& transport);

    // The points of the territories, kTerritoriesPerRead territories a read. Errors propagate; a
    // list cut by the transport's page cap throws Exception, since a cut ladder makes a point
    // look missing.
    [[nodiscard]] QCoro::Task<ByTerritory> fetchPricePoints(std::string token, std::string subscriptionId,
                                                            std::vector<std::string> territories);

    // The points of a collection read with the territory included; points without an id, a
    // territory or a readable price are left out.
    [[nodiscard]] static ByTerritory pricePointsByTerritory(const AppleCollectionResult& points);

    // The id of the territory's point at the price (to 1e-6); empty when none is listed.
    [[nodiscard]] static std::string pointIdAt(const ByTerritory& points, const std::string& territory, double price);

    // The territories in groups of at most kTerritoriesPerRead, for reads that filter by
    // several at once.
    [[nodiscard]] static std::vector<std::vector<std::string>>
    territoryGroups(const std::vector<std::string>& territories);

private:
    AppleTransport& transport_;
    Liveness liveness_{"AppleSubscriptionPricePoints"};  // last, so that it dies first
};

}  // namespace ferrolin
