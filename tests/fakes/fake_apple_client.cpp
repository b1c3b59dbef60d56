#include "fakes/fake_apple_client.h"

#include "foundation/errors.h"
#include "models/pricing_models.h"

namespace ferrolin {

void FakeAppleClient::record(const std::string& operation, const PricingEntity& entity)
{
    ++calls_[operation];
    entities_.push_back(entity);
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

int FakeAppleClient::calls(const std::string& operation) const
{
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

QCoro::Task<bool> FakeAppleClient::testConnection(std::string, std::string, std::string)
{
    throw StateError("FakeAppleClient does not test connections.");
    co_return false;
}

QCoro::Task<AppleFetchResult> FakeAppleClient::fetchEntities(std::string)
{
    throw StateError("FakeAppleClient has no catalogue.");
    co_return AppleFetchResult{};
}

QCoro::Task<std::vector<StorePrice>> FakeAppleClient::fetchCurrentPrices(PricingEntity entity)
{
    record("fetchCurrentPrices", entity);
    co_return std::vector<StorePrice>(currentPrices);
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>> FakeAppleClient::fetchUpcomingPriceChanges(PricingEntity entity)
{
    record("fetchUpcomingPriceChanges", entity);
    co_return std::vector<AppleUpcomingPriceChange>(upcomingChanges);
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult> FakeAppleClient::revertUpcomingPriceChanges(PricingEntity,
                                                                                               std::set<std::string>)
{
    throw StateError("FakeAppleClient does not revert.");
    co_return AppleRevertUpcomingPriceChangesResult{};
}

QCoro::Task<std::vector<TerritoryWriteOutcome>> FakeAppleClient::updatePrices(PricingEntity, ProgressCallback, bool,
                                                                              std::vector<TerritoryPricing>, DateTime)
{
    throw StateError("FakeAppleClient does not write prices.");
    co_return std::vector<TerritoryWriteOutcome>{};
}

QCoro::Task<std::vector<AppleIntroductoryOffer>> FakeAppleClient::fetchIntroductoryOffers(PricingEntity entity)
{
    record("fetchIntroductoryOffers", entity);
    co_return std::vector<AppleIntroductoryOffer>(introductoryOffers);
}

QCoro::Task<AppleIntroductoryOfferUpdateResult>
FakeAppleClient::updateIntroductoryOffers(AppleIntroductoryOfferConfiguration, PricingEntity, ProgressCallback,
                                          std::map<std::string, std::string>)
{
    throw StateError("FakeAppleClient does not write offers.");
    co_return AppleIntroductoryOfferUpdateResult{};
}

QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
FakeAppleClient::fetchSubscriptionPlanAvailabilities(PricingEntity entity)
{
    record("fetchSubscriptionPlanAvailabilities", entity);
    co_return std::vector<AppleSubscriptionPlanAvailability>(planAvailabilities);
}

}  // namespace ferrolin
