/*
 * Fetches an App Store product's scheduled price changes through the Apple client and writes a
 * summary of them to the local database, stamped with the clock's time. fetchAndCache runs the
 * read and then cache; cache can also be called on its own with changes the caller already holds.
 */
#include "services/apple/upcoming_changes_repository.h"

#include <utility>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "models/pricing_entity.h"
#include "models/pricing_entity_key.h"
#include "models/upcoming_change_summary.h"
#include "services/apple/apple_client.h"

namespace ferrolin {

UpcomingChangesRepository::UpcomingChangesRepository(AppleClient& appleClient, LocalDatabaseApi& database,
                                                     const Clock& clock)
    : appleClient_(appleClient)
    , database_(database)
    , clock_(clock)
{ }

QCoro::Task<std::vector<AppleUpcomingPriceChange>> UpcomingChangesRepository::fetchAndCache(PricingEntity entity)
{
    // Returns before any request, so no summary row is ever written for a product of another
    // store.
    if (entity.platform != StorePlatform::apple) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    const Liveness::Token alive = liveness_.token();
    std::vector<AppleUpcomingPriceChange> changes = co_await appleClient_.fetchUpcomingPriceChanges(entity);
    // If the repository was destroyed while the read was awaited, the check stops here, before
    // cache touches its members.
    alive.check();
    cache(entity, changes);
    co_return changes;
}

void UpcomingChangesRepository::cache(const PricingEntity& entity, const std::vector<AppleUpcomingPriceChange>& changes)
{
    std::optional<DateTime> nearest;
    for (const AppleUpcomingPriceChange& change : changes) {
        // Dates are converted to UTC before comparing, so changes given in different zones order
        // correctly; with no changes nearest stays empty.
        const DateTime at = change.effectiveDate.toUtc();
        if (!nearest || at.isBefore(*nearest)) {
            nearest = at;
        }
    }
    // The upsert replaces any earlier summary under the same entity key, and fetchedAt is taken
    // after the read has finished.
    database_.upsertUpcomingChangeSummary(UpcomingChangeSummary{.entityKey = pricingEntityKey(entity),
                                                                .platform = entity.platform,
                                                                .connectionId = entity.connectionId,
                                                                .entityId = entity.id,
                                                                .changeCount = scheduledPriceCount(changes),
                                                                .nearestEffectiveAt = nearest,
                                                                .fetchedAt = clock_.now().toUtc()});
}

}  // namespace ferrolin
