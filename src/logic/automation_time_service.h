#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "foundation/time_zone_database.h"
#include "models/automation_rule.h"

namespace ferrolin {

// The times of automation: the key that makes one due run of a rule happen once, and when a
// rule is due next in its own time zone. Holds no state of its own.
class AutomationTimeService {
public:
    // The service keeps a reference: `timeZones` must outlive it.
    explicit AutomationTimeService(const TimeZoneDatabase& timeZones)
        : timeZones_(timeZones)
    { }

    // SHA-256, as 64 lowercase hexadecimal digits, of "<rule id>|<due time>|<rule update time>"
    // with both times in the stored UTC text form. Runs are stored under this key, so it must
    // stay the same for the same inputs in every version. Editing a rule moves its update time
    // and so gives a due time a fresh key.
    [[nodiscard]] static std::string idempotencyKey(const AutomationRule& rule, const DateTime& dueAt);

    // The first time after `now` at which the zone's clock shows `localTimeMinutes` on the day
    // the cadence allows: today when that is still ahead (strictly), otherwise one day, seven
    // days or one calendar month later (the day of the month clamped to the month's last day).
    // Counted from the day of evaluation, not from a fixed anchor day. None when the cadence or
    // the local time is absent. Throws ArgumentError naming "localTimeMinutes" for a value
    // outside 0..1439 and UnknownTimeZoneError for a zone the database does not know.
    [[nodiscard]] std::optional<DateTime> nextEvaluation(const DateTime& now,
                                                         const std::optional<AutomationCadence>& cadence,
                                                         const std::optional<int>& localTimeMinutes,
                                                         const std::string& timezoneId) const;

    [[nodiscard]] bool isValidTimezone(const std::string& timezoneId) const { return timeZones_.isValid(timezoneId); }

private:
    const TimeZoneDatabase& timeZones_;
};

}  // namespace ferrolin
