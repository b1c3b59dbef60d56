#pragma once

#include <cstdint>
#include <vector>

#include "services/support/task_helpers.h"

namespace ferrolin {

struct AppleUpcomingPriceChange;
struct PricingEntity;
struct StorePrice;

// What a read takes from its observer before it leaves and hands back with its report: the
// observer's count of the product's writes then, and its liveness, as a read may end after the
// observer has gone.
struct StoreReadMark {
    std::uint64_t writes = 0;
    Liveness::Token observer;
};

// Told of every read of a product's store prices and scheduled prices (the product's live store
// data: opening it, a refresh, the read after a write), so that what the store holds settles what
// the product's earlier writes could not tell (WriteSettler).
class StorePriceReadObserver {
public:
    virtual ~StorePriceReadObserver() = default;

    [[nodiscard]] virtual StoreReadMark storeReadStarting(const PricingEntity& entity) = 0;
    // A read that succeeded, of the prices in effect now or of the scheduled ones (an App Store
    // product reads both, apart).
    virtual void storePricesRead(const PricingEntity& entity, const std::vector<StorePrice>& prices,
                                 std::uint64_t writes)
        = 0;
    virtual void scheduledPricesRead(const PricingEntity& entity, const std::vector<AppleUpcomingPriceChange>& changes,
                                     std::uint64_t writes)
        = 0;
};

}  // namespace ferrolin
