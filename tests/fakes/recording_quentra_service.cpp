/*
 * Records each logEvent call in calls_, optionals as given, and completes without suspending or
 * sending anything.
 */
#include "fakes/recording_quentra_service.h"

namespace ferrolin {

QCoro::Task<> RecordingQuentraService::logEvent(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                                std::optional<EntityType> entityType,
                                                std::optional<int> affectedTerritoryCount)
{
    calls_.push_back(Call{.event = event,
                          .storePlatform = storePlatform,
                          .entityType = entityType,
                          .affectedTerritoryCount = affectedTerritoryCount});
    co_return;
}

}  // namespace ferrolin
