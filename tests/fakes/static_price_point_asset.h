#pragma once

#include <map>
#include <string>
#include <vector>

namespace ferrolin {

// The text of a subscription ladder asset ({"territories": [{"countryCode", "points": [{"id",
// "customerPrice"}]}]}) with the given prices per territory; the k-th price has tier 10001 + k.
[[nodiscard]] std::string staticPricePointAsset(const std::map<std::string, std::vector<double>>& pricesByTerritory);

// 0.99, 1.99, … 99.99: tier 10001 + k costs 0.99 + k.
[[nodiscard]] std::vector<double> standardSubscriptionLadder();

}  // namespace ferrolin
