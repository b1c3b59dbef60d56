#include "fakes/fake_google_client.h"

#include "models/pricing_models.h"

namespace ferrolin {

QCoro::Task<> FakeGoogleClient::updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows)
{
    calls_.push_back(Call{.entity = std::move(entity), .rows = std::move(rows)});
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    co_return;
}

}  // namespace ferrolin
