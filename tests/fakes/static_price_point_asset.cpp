/*
 * Builds the ladder asset text. The std::map visits territories sorted by code, and each price
 * becomes one point whose tier counts up from 10001.
 */
#include "fakes/static_price_point_asset.h"

#include "foundation/json.h"
#include "logic/apple_price_point_ids.h"

namespace ferrolin {

std::string staticPricePointAsset(const std::map<std::string, std::vector<double>>& pricesByTerritory)
{
    Json territories = Json::array();
    for (const auto& [territory, prices] : pricesByTerritory) {
        Json points = Json::array();
        for (std::size_t k = 0; k < prices.size(); ++k) {
            points.push_back(Json{{"id", encodeSubscriptionPricePointId(territory, std::to_string(10001 + k), "0")},
                                  {"customerPrice", prices[k]}});
        }
        // Every territory gets the currency "EUR", whatever its code.
        territories.push_back(Json{{"countryCode", territory}, {"currencyCode", "EUR"}, {"points", points}});
    }
    return compactText(Json{{"territories", territories}});
}

std::vector<double> standardSubscriptionLadder()
{
    std::vector<double> prices;
    for (int k = 0; k < 100; ++k) {
        // k runs from 0 to 99, so the prices go from 0.99 to 99.99 in steps of 1.
        prices.push_back(0.99 + k);
    }
    return prices;
}

}  // namespace ferrolin
