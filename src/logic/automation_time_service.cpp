/*
 * Computes the next due time of a scheduled rule in the zone's own clock. It converts `now` to
 * local time, sets the chosen minute of the day, and converts back to UTC. When that moment is not
 * ahead of `now`, it moves the local date forward by a day, a week or a month and converts again.
 * Zone conversion comes from the held database, while the date helpers work on calendar fields
 * only. A separate static method hashes one due run into a stable key.
 */
#include "logic/automation_time_service.h"

#include <algorithm>

#include "foundation/crypto.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Calendar arithmetic on the date alone, so that the wall-clock time stays where it is across
// a change of the zone's offset.
LocalDateTime addDays(LocalDateTime local, int days)
{
    // The day may run past the end of the month, and the utc constructor normalises it (the day-0
    // use below relies on the same rolling). For example, 31 January plus 1 gives 1 February, and
    // 28 December plus 7 gives 4 January of the next year.
    const DateTime date = DateTime::utc(local.year, local.month, local.day + days);
    local.year = date.year();
    local.month = date.month();
    local.day = date.day();
    return local;
}

LocalDateTime addOneMonthClamped(LocalDateTime local)
{
    // Day 0 of a month is the last day of the month before it.
    const DateTime lastOfNextMonth = DateTime::utc(local.year, local.month + 2, 0);
    local.year = lastOfNextMonth.year();
    local.month = lastOfNextMonth.month();
    local.day = std::min(local.day, lastOfNextMonth.day());
    return local;
}

LocalDateTime advance(const LocalDateTime& local, AutomationCadence cadence)
{
    switch (cadence) {
    case AutomationCadence::daily:
        return addDays(local, 1);
    case AutomationCadence::weekly:
        return addDays(local, 7);
    case AutomationCadence::monthly:
        return addOneMonthClamped(local);
    }
    // Reached only for a cadence outside the enum, which falls back to daily.
    return addDays(local, 1);
}

}  // namespace

std::string AutomationTimeService::idempotencyKey(const AutomationRule& rule, const DateTime& dueAt)
{
    // The "|" separators keep the three fields apart in the hashed text, so different splits of
    // the same characters cannot collide.
    return sha256Hex(rule.id + "|" + toUtcIsoString(dueAt) + "|" + toUtcIsoString(rule.updatedAt));
}

std::optional<DateTime> AutomationTimeService::nextEvaluation(const DateTime& now,
                                                              const std::optional<AutomationCadence>& cadence,
                                                              const std::optional<int>& localTimeMinutes,
                                                              const std::string& timezoneId) const
{
    if (!cadence || !localTimeMinutes) {
        return std::nullopt;
    }
    const int minutes = *localTimeMinutes;
    // 1439 is 23:59, the last minute of a day.
    if (minutes < 0 || minutes > 1439) {
        throw ArgumentError("localTimeMinutes must be between 0 and 1439: " + std::to_string(minutes));
    }
    LocalDateTime candidate = timeZones_.toLocal(timezoneId, now);
    candidate.hour = minutes / 60;
    candidate.minute = minutes % 60;
    // Seconds are zeroed so the due time falls exactly on the minute, whatever second `now` had.
    candidate.second = 0;
    const DateTime today = timeZones_.toUtc(timezoneId, candidate);
    // Strictly after: a run evaluated exactly at the due minute schedules the next period instead
    // of the same instant again.
    if (today.isAfter(now)) {
        return today;
    }
    // The advance works on the candidate's local fields, so the wall-clock time holds across an
    // offset change; the result is then converted to UTC again in the zone.
    return timeZones_.toUtc(timezoneId, advance(candidate, *cadence));
}

}  // namespace ferrolin
