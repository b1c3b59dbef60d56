#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The scheduled (future) store price changes of one entity: how many later prices the store holds
// (an in-app purchase's automatic prices that follow a base change among them) and the nearest.
struct UpcomingChangeSummary {
    // Platform name, "::", connection id or "none", "::", entity id.
    std::string entityKey;
    StorePlatform platform = StorePlatform::apple;
    std::optional<std::string> connectionId;
    std::string entityId;
    int changeCount = 0;
    // UTC; absent when no change is scheduled.
    std::optional<DateTime> nearestEffectiveAt;
    // UTC.
    DateTime fetchedAt;

    bool operator==(const UpcomingChangeSummary&) const = default;
};

[[nodiscard]] std::string describe(const UpcomingChangeSummary& value);

}  // namespace ferrolin
