#pragma once

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "services/apple/apple_client.h"

namespace ferrolin {

// An AppleClient for the state above the App Store client: the reads answer with the values a
// test set (or throw the failure it set), and every read is counted by operation name
// ("fetchCurrentPrices", "fetchUpcomingPriceChanges", "fetchIntroductoryOffers",
// "fetchSubscriptionPlanAvailabilities"). Writes and the catalogue are not for these tests and
// fail.
class FakeAppleClient : public AppleClient {
public:
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string keyId, std::string issuerId,
                                                   std::string privateKey) override;
    [[nodiscard]] QCoro::Task<AppleFetchResult> fetchEntities(std::string connectionId) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchUpcomingPriceChanges(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertUpcomingPriceChanges(PricingEntity entity, std::set<std::string> territories) override;
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleIntroductoryOffer>>
    fetchIntroductoryOffers(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, PricingEntity entity,
                             ProgressCallback onProgress,
                             std::map<std::string, std::string> requestedPricePointIds) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
    fetchSubscriptionPlanAvailabilities(PricingEntity entity) override;

    std::vector<StorePrice> currentPrices;
    std::vector<AppleUpcomingPriceChange> upcomingChanges;
    std::vector<AppleIntroductoryOffer> introductoryOffers;
    std::vector<AppleSubscriptionPlanAvailability> planAvailabilities;

    // Every later read throws this failure (an empty pointer lets reads answer again).
    void failWith(std::exception_ptr failure) { failure_ = std::move(failure); }

    [[nodiscard]] int calls(const std::string& operation) const;
    // The entities the reads were asked about, in order.
    [[nodiscard]] const std::vector<PricingEntity>& entities() const { return entities_; }

private:
    void record(const std::string& operation, const PricingEntity& entity);

    std::map<std::string, int> calls_;
    std::vector<PricingEntity> entities_;
    std::exception_ptr failure_;
};

}  // namespace ferrolin
