#pragma once

#include <vector>

#include <qcoro/qcorotask.h>

#include "models/pricing_models_fwd.h"
#include "services/apple/apple_upcoming_price_change.h"

namespace ferrolin {

class AppleClient;
class Clock;
class LocalDatabaseApi;

// Reads a product's scheduled App Store prices and keeps their summary (how many, the nearest
// date) in the local database, for the dashboard and the bulk pricing screen. Holds nothing
// between calls.
class UpcomingChangesRepository {
public:
    // The dependencies are not owned and must outlive the repository.
    UpcomingChangesRepository(AppleClient& appleClient, LocalDatabaseApi& database, const Clock& clock);

    // The product's scheduled prices, stored as its summary. Empty at once, and nothing stored,
    // for a product of another store. Failures of the read and of the database propagate.
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>> fetchAndCache(PricingEntity entity);

    // Stores the summary of these changes for the product (count, nearest date in UTC, now).
    void cache(const PricingEntity& entity, const std::vector<AppleUpcomingPriceChange>& changes);

private:
    AppleClient& appleClient_;
    LocalDatabaseApi& database_;
    const Clock& clock_;
};

}  // namespace ferrolin
