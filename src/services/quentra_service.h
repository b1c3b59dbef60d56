#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/pricing_enums.h"
#include "services/quentra_event.h"

namespace ferrolin {

// Privacy-reduced usage events to the maker's service. Store clients call logEvent without
// waiting for it (through spawn()); it completes after sending and never fails.
class QuentraService {
public:
    virtual ~QuentraService() = default;

    [[nodiscard]] virtual QCoro::Task<> logEvent(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                                 std::optional<EntityType> entityType,
                                                 std::optional<int> affectedTerritoryCount)
        = 0;
};

}  // namespace ferrolin
