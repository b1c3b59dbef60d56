#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/json_fwd.h"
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

// The maker's service's own switches, as the usage-event client fetches them. The services layer
// owns this seam so that it never reaches up into the service client that implements it.
class QuentraRemoteConfigSource {
public:
    virtual ~QuentraRemoteConfigSource() = default;

    // The service's configuration object; empty without a client or on a failed fetch.
    [[nodiscard]] virtual QCoro::Task<Json> getRemoteConfig() = 0;
    // "isGooglePlayOpen" of the last fetched configuration when it is a boolean.
    [[nodiscard]] virtual std::optional<bool> isGooglePlayOpenRemoteConfig() const = 0;
};

}  // namespace ferrolin
