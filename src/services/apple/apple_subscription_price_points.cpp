/*
 * Reads the price points of one subscription for a set of territories, indexes them by upper-cased
 * territory and finds a point's id by its price. fetchPricePoints splits the territories with
 * territoryGroups and sends one collection read per group, filtered by those territories and with
 * the territory included. It turns each answer into per-territory lists with
 * pricePointsByTerritory and merges them into one map, which pointIdAt later searches. The reader
 * keeps no results of its own between calls.
 */
#include "services/apple/apple_subscription_price_points.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"

namespace ferrolin {

AppleSubscriptionPricePoints::AppleSubscriptionPricePoints(AppleTransport& transport)
    : transport_(transport)
{ }

QCoro::Task<AppleSubscriptionPricePoints::ByTerritory>
AppleSubscriptionPricePoints::fetchPricePoints(std::string token, std::string subscriptionId,
                                               std::vector<std::string> territories)
{
    // The token is taken before the first await and checked after each one, so the loop stops
    // touching members once the reader reports itself gone.
    const Liveness::Token alive = liveness_.token();
    const std::string path = "/v1/subscriptions/" + pathSegment(subscriptionId) + "/pricePoints";
    ByTerritory points;
    // An empty territory list yields no groups, so nothing is sent and the result is an empty map.
    for (const std::vector<std::string>& group : territoryGroups(territories)) {
        // Built apart from the co_await: GCC 12 mishandles a braced temporary inside one.
        QueryParameters query{{"filter[territory]", join(group, ",")},
                              {"include", "territory"},
                              {"fields[subscriptionPricePoints]", "customerPrice,territory"},
                              {"fields[territories]", "currency"},
                              {"limit", "8000"}};
        const AppleCollectionResult read
            = co_await transport_.fetchCollectionWithIncluded(token, path, std::move(query));
        alive.check();
        // Each group's territories are filtered apart, so a territory arrives in one group only; a
        // territory listed twice in the input would let a later group's list replace an earlier
        // one.
        for (auto& [territory, list] : pricePointsByTerritory(read)) {
            points[territory] = std::move(list);
        }
    }
    co_return points;
}

AppleSubscriptionPricePoints::ByTerritory
AppleSubscriptionPricePoints::pricePointsByTerritory(const AppleCollectionResult& points)
{
    ByTerritory result;
    for (const Json& item : points.data) {
        const std::string id = trimmedText(item, "id");
        // The relationship's id is upper-cased so that callers looking up upper-case codes find
        // it.
        const std::string territory
            = toUpperAscii(relatedId(memberObject(memberObject(item, "relationships"), "territory")));
        const std::optional<double> price = memberNumber(memberObject(item, "attributes"), "customerPrice");
        // A customerPrice of 0 is kept, since only a missing or unreadable number drops the point.
        if (!id.empty() && !territory.empty() && price) {
            result[territory].emplace_back(*price, id);
        }
    }
    return result;
}

std::string AppleSubscriptionPricePoints::pointIdAt(const ByTerritory& points, const std::string& territory,
                                                    double price)
{
    const auto listed = points.find(territory);
    if (listed == points.end()) {
        return {};
    }
    // The first point in store order within 1e-6 wins; for example, a price of 4.99 matches a
    // listed 4.9900000001.
    const auto point = std::ranges::find_if(
        listed->second, [price](const auto& entry) { return std::abs(entry.first - price) < 1e-6; });
    return point == listed->second.end() ? std::string() : point->second;
}

std::vector<std::vector<std::string>>
AppleSubscriptionPricePoints::territoryGroups(const std::vector<std::string>& territories)
{
    std::vector<std::vector<std::string>> groups;
    // With 60 territories and groups of 25, first takes 0, 25 and 50, giving slices of 25, 25 and
    // 10.
    for (std::size_t first = 0; first < territories.size(); first += kTerritoriesPerRead) {
        const auto begin = territories.begin() + static_cast<std::ptrdiff_t>(first);
        const std::size_t size = std::min(kTerritoriesPerRead, territories.size() - first);
        groups.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(size));
    }
    return groups;
}

}  // namespace ferrolin
