#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/apple/apple_client.h"

namespace ferrolin {

// An AppleClient that answers price reads with the prices a test set per entity id and records
// every price write: a write reports each row's territory through the progress callback and
// succeeds, or throws for the entity ids a test marked failing. Other operations are not used by
// the code under test and fail.
class FakeAppleClient : public AppleClient {
public:
    struct Call {
        PricingEntity entity;
        bool preserveCurrentPrice = false;
        std::vector<TerritoryPricing> rows;
        DateTime startDate;
        bool operator==(const Call&) const = default;
    };

    [[nodiscard]] QCoro::Task<bool> testConnection(std::string keyId, std::string issuerId,
                                                   std::string privateKey) override;
    [[nodiscard]] QCoro::Task<AppleFetchResult> fetchEntities(std::string connectionId) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
    fetchSubscriptionPlanAvailabilities(PricingEntity entity) override;

    // Current prices by entity id (none for others).
    std::map<std::string, std::vector<StorePrice>> currentPrices;
    // Writes of these entity ids throw Exception("write refused").
    std::set<std::string> failingWrites;

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

}  // namespace ferrolin
