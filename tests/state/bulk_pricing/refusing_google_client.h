#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_google_client.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
#include "services/google/google_api_exception.h"
#include "services/store_price_update_result_adapters.h"

namespace ferrolin::test {

// Google Play refusing the whole price write of the products named here, as it refuses a price
// out of a currency's range: a 400 for the PATCH. It takes the others.
class RefusingGoogleClient : public FakeGoogleClient {
public:
    QCoro::Task<std::vector<TerritoryWriteOutcome>> updatePrices(PricingEntity entity,
                                                                 std::vector<TerritoryPricing> rows,
                                                                 std::map<std::string, double> usdRates) override
    {
        const bool refuse = refused.contains(entity.id);
        std::vector<TerritoryWriteOutcome> outcomes
            = co_await FakeGoogleClient::updatePrices(std::move(entity), std::move(rows), std::move(usdRates));
        if (refuse) {
            // Every region of the one PATCH, refused for the store's answer.
            const std::optional<std::string> code = failureCodeOf(std::make_exception_ptr(refusal()));
            for (TerritoryWriteOutcome& outcome : outcomes) {
                outcome.state = WriteLineState::refused;
                outcome.cause = FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 400, .retryAfter = {}};
                outcome.reasonCode = code;
            }
        }
        co_return outcomes;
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
