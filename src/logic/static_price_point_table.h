#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/insertion_ordered_map.h"
#include "foundation/json_fwd.h"
#include "models/pricing_models_fwd.h"

namespace ferrolin {

// One subscription price point of the built-in table.
struct StaticPricePointEntry {
    double customerPrice = 0.0;
    std::optional<std::string> tier{};  // the "p" text of the point's id; absent when it does not decode

    bool operator==(const StaticPricePointEntry&) const = default;
};

// The subscription price points that ship with the application, by territory and price, used to
// pick the store price point of a new subscription price without asking the store. Territories
// are upper-case codes as the asset names them (alpha-3); within a territory each price key
// (the price with four decimals) holds the last point of that price, at the position where the
// key first appeared, which is the order the searches below prefer on ties.
class StaticPricePointTable {
public:
    // The empty table: every lookup finds nothing.
    StaticPricePointTable() = default;

    // Reads the subscription ladder asset: {"territories": [{"countryCode", "points": [{"id",
    // "customerPrice"}]}]}. Elements that are not objects, territories without a code or points
    // and points without an id or a readable price are left out; a price may be a number or a
    // text holding one. Throws TypeError when "territories" or "points" is not a list or a
    // "countryCode" or "id" is not text.
    [[nodiscard]] static StaticPricePointTable fromAssetJson(const Json& document);
    // The same table from ladders already read; points without an id are left out.
    [[nodiscard]] static StaticPricePointTable fromTerritories(const std::vector<AppleTerritory>& territories);

    // The price with exactly four decimals: 0.99 gives "0.9900".
    [[nodiscard]] static std::string priceKey(double price);

    [[nodiscard]] std::size_t territoryCount() const { return territories_.size(); }

    // The entry of the price in the territory (upper-cased): the one under its price key, else
    // the closest one at most 0.01 away, the first in table order winning ties.
    [[nodiscard]] std::optional<StaticPricePointEntry> findStaticPricePointEntry(std::string_view territory,
                                                                                 double price) const;

    // Among the territory's entries with a price from `lower` to `upper` (each widened by 1e-9),
    // the one closest to `target`, the first in table order winning ties.
    [[nodiscard]] std::optional<StaticPricePointEntry>
    findClosestStaticPricePointEntry(std::string_view territory, double upper, double lower, double target) const;

    bool operator==(const StaticPricePointTable&) const = default;

private:
    using Entries = InsertionOrderedMap<std::string, StaticPricePointEntry>;

    [[nodiscard]] const Entries* entriesOf(std::string_view territory) const;

    std::map<std::string, Entries> territories_;
};

}  // namespace ferrolin
