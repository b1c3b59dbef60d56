// The schedule times of automation rules in the system's own time-zone database.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/automation_test_support.h"
#include "logic/automation_time_service.h"
#include "services/support/qt_time_zone_database.h"

namespace ferrolin {
namespace {

TEST(AutomationScheduleTimes, NextEvaluationInTheRulesZone)
{
    using Case = test::NextEvaluationCase;
    const auto daily = AutomationCadence::daily;
    const auto weekly = AutomationCadence::weekly;
    const auto monthly = AutomationCadence::monthly;
    const std::vector<Case> cases{
        // Lagos is one hour ahead of UTC all year.
        {"daily, a minute before", DateTime::utc(2025, 6, 10, 7, 59), daily, 540, "Africa/Lagos",
         DateTime::utc(2025, 6, 10, 8)},
        {"daily, at the time", DateTime::utc(2025, 6, 10, 8), daily, 540, "Africa/Lagos",
         DateTime::utc(2025, 6, 11, 8)},
        {"weekly, at the time", DateTime::utc(2025, 6, 10, 8), weekly, 540, "Africa/Lagos",
         DateTime::utc(2025, 6, 17, 8)},
        {"weekly, before the time", DateTime::utc(2025, 6, 10, 7), weekly, 540, "Africa/Lagos",
         DateTime::utc(2025, 6, 10, 8)},
        {"monthly from 31 January", DateTime::utc(2025, 1, 31, 12), monthly, 540, "Africa/Lagos",
         DateTime::utc(2025, 2, 28, 8)},
        {"monthly from 31 January, leap year", DateTime::utc(2024, 1, 31, 12), monthly, 540, "Africa/Lagos",
         DateTime::utc(2024, 2, 29, 8)},
        {"monthly from December", DateTime::utc(2025, 12, 15, 12), monthly, 540, "Africa/Lagos",
         DateTime::utc(2026, 1, 15, 8)},
        // The local time holds across a change of offset: 09:00 CET, then 09:00 CEST.
        {"daily across the spring change", DateTime::utc(2025, 3, 29, 9), daily, 540, "Europe/Paris",
         DateTime::utc(2025, 3, 30, 7)},
        {"weekly across the autumn change", DateTime::utc(2025, 10, 22, 8), weekly, 540, "Europe/Paris",
         DateTime::utc(2025, 10, 29, 8)},
        // 02:30 does not exist in Paris on 30 March 2025; it reads as 03:30 CEST.
        {"a time the clocks skip", DateTime::utc(2025, 3, 29, 12), daily, 150, "Europe/Paris",
         DateTime::utc(2025, 3, 30, 1, 30)},
        // Los Angeles is still on the previous day when UTC passes midnight.
        {"the zone's own date", DateTime::utc(2025, 1, 1, 3), daily, 20 * 60, "America/Los_Angeles",
         DateTime::utc(2025, 1, 1, 4)},
    };
    const QtTimeZoneDatabase zones;
    const AutomationTimeService service(zones);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service.nextEvaluation(c.now, c.cadence, c.minutes, c.zone), c.expected);
    }
}

TEST(AutomationScheduleTimes, UnknownZoneIsAnError)
{
    const QtTimeZoneDatabase zones;
    const AutomationTimeService service(zones);
    EXPECT_FALSE(service.isValidTimezone("Mars/Olympus"));
    EXPECT_TRUE(service.isValidTimezone("Africa/Lagos"));
    EXPECT_THROW((void)service.nextEvaluation(DateTime::utc(2025, 1, 1), AutomationCadence::daily, 540, "Mars/Olympus"),
                 UnknownTimeZoneError);
}

}  // namespace
}  // namespace ferrolin
