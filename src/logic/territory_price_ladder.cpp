/*
 * Builds each App Store territory's price ladder, keyed by alpha-2 code. orderedPoints keeps only
 * the points whose id yields an ordinal and sorts them by it. buildTerritoryLadders skips
 * territories that have no alpha-2 mapping or no such point.
 */
#include "logic/territory_price_ladder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"
#include "models/iso_mappings.h"

namespace ferrolin {
namespace {

struct OrdinalPoint {
    std::int64_t ordinal;
    ApplePricePoint point;
};

std::vector<ApplePricePoint> orderedPoints(const std::vector<ApplePricePoint>& points)
{
    std::vector<OrdinalPoint> readable;
    for (const ApplePricePoint& point : points) {
        // A point whose id gives no ordinal cannot be placed on the ladder, so it is dropped
        // rather than put at either end.
        if (const std::optional<std::int64_t> ordinal = pricePointOrdinalFromId(point.id)) {
            readable.push_back(OrdinalPoint{.ordinal = *ordinal, .point = point});
        }
    }
    // Stable, so points that share an ordinal keep the asset's order.
    std::stable_sort(readable.begin(), readable.end(),
                     [](const OrdinalPoint& a, const OrdinalPoint& b) { return a.ordinal < b.ordinal; });
    std::vector<ApplePricePoint> ordered;
    ordered.reserve(readable.size());
    for (OrdinalPoint& entry : readable) {
        ordered.push_back(std::move(entry.point));
    }
    return ordered;
}

}  // namespace

TerritoryLadderMap buildTerritoryLadders(const std::vector<AppleTerritory>& territories)
{
    TerritoryLadderMap ladders;
    for (const AppleTerritory& territory : territories) {
        // Upper-cased before lookup, so "usa" and "USA" map alike, and the ladder keeps the
        // upper-cased code.
        const std::string iso3 = toUpperAscii(territory.countryCode);
        const std::optional<std::string> iso2 = iso2ForIso3(iso3);
        if (!iso2 || iso2->empty()) {
            continue;
        }
        std::vector<ApplePricePoint> points = orderedPoints(territory.points);
        if (points.empty()) {
            continue;
        }
        // The map is keyed by alpha-2, while the ladder itself records the alpha-3 code.
        ladders.insert_or_assign(*iso2,
                                 TerritoryPriceLadder{.territoryCode = iso3,
                                                      .currencyCode = territory.currencyCode,
                                                      .points = std::move(points)});
    }
    return ladders;
}

}  // namespace ferrolin
