#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_google_client.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
#include "services/google/google_api_exception.h"

namespace ferrolin::test {

// Google Play refusing the whole price write of the products named here, as it refuses a price
// out of a currency's range: a 400 for the PATCH. It takes the others.
class RefusingGoogleClient : public FakeGoogleClient {
public:
    QCoro::Task<> updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows) override
    {
        const bool refuse = refused.contains(entity.id);
        co_await FakeGoogleClient::updatePrices(std::move(entity), std::move(rows));
        if (refuse) {
            throw refusal();
        }
    }

    static GoogleApiException refusal()
    {
        return GoogleApiException("Google API error: 400", 400, "Price 0.01 EUR is below the minimum price for DE.");
    }

    std::set<std::string> refused;
};

// A Google Play subscription of the account "play" in the Habits app.
inline PricingEntity playProduct(const std::string& product, const std::string& name)
{
    return PricingEntity{.id = "com.habits|subscription|" + product + "|monthly",
                         .name = name,
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .storeProductId = product,
                         .basePlanId = "monthly",
                         .connectionId = "play"};
}

// What Google Play sells such a product for in France and Germany, in euros.
inline std::vector<StorePrice> playPrices(double france, double germany)
{
    return {{"FR", "EUR", france}, {"DE", "EUR", germany}};
}

}  // namespace ferrolin::test
