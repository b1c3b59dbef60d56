#pragma once

#include "foundation/date_time.h"
#include "models/dashboard_snapshot.h"
#include "models/dashboard_source_data.h"

namespace ferrolin {

// Turns the dashboard's inputs into what it shows at one moment: the metric counts, the sorted
// attention items (titles and descriptions as translation keys with their arguments) and the
// newest change-history entries. Stateless, reads no clock and does no I/O, so the same inputs
// always give the same snapshot; never throws.
//
// Windows, measured from `now` between instants: a sync is fresh below 24 hours and critical
// from 7 days; failed audits count when newer than 30 days; scheduled-change summaries count
// when fetched less than 24 hours ago and raise an item when due before 7 days from now; a
// watch item is stale when unchecked for 7 days or more.
class DashboardActionService {
public:
    [[nodiscard]] DashboardSnapshot build(const DateTime& now, const DashboardSourceData& source) const;
};

}  // namespace ferrolin
