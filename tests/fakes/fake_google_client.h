#pragma once

#include <exception>
#include <vector>

#include "services/google/google_client.h"

namespace ferrolin {

// A GoogleClient that records every call and either completes or throws the failure a test
// gave it, for tests of the code around the Google Play writer.
class FakeGoogleClient : public GoogleClient {
public:
    struct Call {
        PricingEntity entity;
        std::vector<TerritoryPricing> rows;
        bool operator==(const Call&) const = default;
    };

    [[nodiscard]] QCoro::Task<> updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows) override;

    // Every later call throws this failure (an empty pointer lets calls complete again).
    void failWith(std::exception_ptr failure) { failure_ = std::move(failure); }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
    std::exception_ptr failure_;
};

}  // namespace ferrolin
