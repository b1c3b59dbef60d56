#pragma once

#include <string>

#include "foundation/time_zone_database.h"

namespace ferrolin {

// The time-zone database of the system, read through QTimeZone. Qt loads it once per process,
// on the first lookup.
class QtTimeZoneDatabase final : public TimeZoneDatabase {
public:
    // True for the ids of the system's zone files, links included ("Europe/Paris", "UTC",
    // "US/Eastern"). Qt's own fixed-offset ids ("UTC+05:30") and the empty id (which Qt reads
    // as the machine's zone) are not zones of the database and give false.
    [[nodiscard]] bool isValid(const std::string& id) const override;

    [[nodiscard]] LocalDateTime toLocal(const std::string& id, const DateTime& instant) const override;
    // A skipped time moves forward by the length of the gap (02:30 on the night clocks go from
    // 02:00 to 03:00 is 03:30); a time shown twice is its second occurrence, after the clocks
    // went back (Qt's choice).
    [[nodiscard]] DateTime toUtc(const std::string& id, const LocalDateTime& local) const override;
};

}  // namespace ferrolin
