#include "fakes/fake_apple_client.h"

#include "foundation/errors.h"
#include "models/pricing_models.h"

namespace ferrolin {

QCoro::Task<bool> FakeAppleClient::testConnection(std::string, std::string, std::string)
{
    throw StateError("FakeAppleClient does not test connections");
    co_return false;
}

QCoro::Task<AppleFetchResult> FakeAppleClient::fetchEntities(std::string)
{
    throw StateError("FakeAppleClient has no catalogue");
    co_return AppleFetchResult{};
}

QCoro::Task<std::vector<StorePrice>> FakeAppleClient::fetchCurrentPrices(PricingEntity entity)
{
    const auto found = currentPrices.find(entity.id);
    co_return found == currentPrices.end() ? std::vector<StorePrice>{} : found->second;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
FakeAppleClient::updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                              std::vector<TerritoryPricing> rows, DateTime startDate)
{
    calls_.push_back(
        Call{.entity = entity, .preserveCurrentPrice = preserveCurrentPrice, .rows = rows, .startDate = startDate});
    if (failingWrites.contains(entity.id)) {
        throw Exception("write refused");
    }
    std::vector<TerritoryWriteOutcome> outcomes;
    const int total = static_cast<int>(rows.size());
    for (const TerritoryPricing& row : rows) {
        outcomes.push_back(TerritoryWriteOutcome{.iso3Code = row.iso3Code, .status = TerritoryWriteStatus::written});
        if (onProgress) {
            onProgress(static_cast<int>(outcomes.size()), total, row.iso3Code);
        }
    }
    if (onProgress) {
        onProgress(total, total, std::nullopt);
    }
    co_return outcomes;
}

QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
FakeAppleClient::fetchSubscriptionPlanAvailabilities(PricingEntity)
{
    throw StateError("FakeAppleClient has no plan availability");
    co_return std::vector<AppleSubscriptionPlanAvailability>{};
}

}  // namespace ferrolin
