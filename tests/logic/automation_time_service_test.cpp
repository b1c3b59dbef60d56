/*
 * Tests AutomationTimeService. The static idempotencyKey turns a rule and a due time into a fixed
 * hex string. nextEvaluation takes now, a cadence, minutes after local midnight and a zone name,
 * and gives the next due instant in UTC. Zones come from FakeTimeZoneDatabase, so offsets are
 * fixed and an unknown name can be tested. Errors are compared by their text through thrownText.
 */
#include "logic/automation_time_service.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/automation_test_support.h"
#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

using test::FakeTimeZoneDatabase;
using test::thrownText;
using test::validRule;

TEST(AutomationTimeService, IdempotencyKeyIsPinned)
{
    AutomationRule rule = validRule("r1");
    rule.updatedAt = DateTime::utc(2024, 12, 31);
    const DateTime due = DateTime::utc(2025, 1, 1, 8);
    // The expected hex is pinned, so any change to what the key is built from fails here.
    EXPECT_EQ(AutomationTimeService::idempotencyKey(rule, due),
              "78afaae023ac5ee05f9fd5e299e08a235d300349c51acc53dc77df1969b2c5ba");

    // The same instant read in local time is the same due time.
    EXPECT_EQ(AutomationTimeService::idempotencyKey(rule, due.toLocal()),
              AutomationTimeService::idempotencyKey(rule, due));

    struct Case {
        std::string name;
        AutomationRule rule;
        DateTime due;
    };
    AutomationRule edited = rule;
    edited.updatedAt = rule.updatedAt.addMilliseconds(1);
    AutomationRule other = rule;
    other.id = "r2";
    // The rule id, updatedAt to the millisecond and the due time to the microsecond each feed into
    // the key, so changing any one of them gives a different key.
    const std::vector<Case> changes{
        {"edited rule", edited, due},
        {"another rule", other, due},
        {"a microsecond later", rule, due.addMicroseconds(1)},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(AutomationTimeService::idempotencyKey(c.rule, c.due),
                  AutomationTimeService::idempotencyKey(rule, due));
    }
}

TEST(AutomationTimeService, NextEvaluationNeedsCadenceAndLocalTime)
{
    const FakeTimeZoneDatabase zones;
    const AutomationTimeService service(zones);
    const DateTime now = DateTime::utc(2025, 1, 1);
    // A missing cadence or a missing time gives no next evaluation instead of an error.
    EXPECT_EQ(service.nextEvaluation(now, std::nullopt, 540, "UTC"), std::nullopt);
    EXPECT_EQ(service.nextEvaluation(now, AutomationCadence::daily, std::nullopt, "UTC"), std::nullopt);
    // Absence wins over a zone that does not exist.
    EXPECT_EQ(service.nextEvaluation(now, std::nullopt, 540, "Mars/Olympus"), std::nullopt);
}

TEST(AutomationTimeService, NextEvaluationRefusesBadInput)
{
    const FakeTimeZoneDatabase zones;
    const AutomationTimeService service(zones);
    const DateTime now = DateTime::utc(2025, 1, 1);
    // Valid minutes run from 0 to 1439. The values just outside both bounds throw with the value
    // in the message, and 1439 from 2025-01-01 00:00 UTC gives 23:59 that same day.
    for (const int minutes : {-1, 1440}) {
        SCOPED_TRACE(minutes);
        EXPECT_EQ(thrownText([&] { (void)service.nextEvaluation(now, AutomationCadence::daily, minutes, "UTC"); }),
                  "Invalid argument(s): localTimeMinutes must be between 0 and 1439: " + std::to_string(minutes));
    }
    EXPECT_EQ(service.nextEvaluation(now, AutomationCadence::daily, 1439, "UTC"), DateTime::utc(2025, 1, 1, 23, 59));
    // When both cadence and time are present, an unknown zone throws UnknownTimeZoneError, and its
    // text names the zone.
    EXPECT_THROW((void)service.nextEvaluation(now, AutomationCadence::daily, 540, "Mars/Olympus"),
                 UnknownTimeZoneError);
    EXPECT_EQ(thrownText([&] { (void)service.nextEvaluation(now, AutomationCadence::daily, 540, "Mars/Olympus"); }),
              "Invalid argument(s): Unknown time zone \"Mars/Olympus\"");
}

TEST(AutomationTimeService, NextEvaluationCountsOnTheZonesCalendar)
{
    // Far from UTC, so that the zone's date differs from the UTC date for part of the day.
    const auto zones
        = FakeTimeZoneDatabase::withOffsets({{"Pacific/Kiritimati", 14 * 60}, {"Pacific/Pago_Pago", -11 * 60}});
    const AutomationTimeService service(zones);
    using Case = test::NextEvaluationCase;
    // At +14, 10:00 local on 1 February is before 11:00, so daily gives 11:00 that day, which is
    // 21:00 UTC on 31 January. Monthly at 09:00 gives 09:00 local on 1 March, which is 19:00 UTC
    // on 28 February. At −11, local 28 February gives 09:00 local on 28 March, 20:00 UTC. Weekly
    // at 00:00 from local noon on 29 December gives 5 January, and monthly from local 31 December
    // gives 31 January.
    const std::vector<Case> cases{
        // 2025-01-31 20:00 UTC is already 1 February, 10:00, at +14.
        {"next day in the zone before noon there", DateTime::utc(2025, 1, 31, 20), AutomationCadence::daily, 11 * 60,
         "Pacific/Kiritimati", DateTime::utc(2025, 1, 31, 21)},
        {"monthly from the zone's 1 February", DateTime::utc(2025, 1, 31, 20), AutomationCadence::monthly, 9 * 60,
         "Pacific/Kiritimati", DateTime::utc(2025, 2, 28, 19)},
        // 2025-03-01 05:00 UTC is still 28 February, 18:00, at −11.
        {"monthly from the zone's 28 February", DateTime::utc(2025, 3, 1, 5), AutomationCadence::monthly, 9 * 60,
         "Pacific/Pago_Pago", DateTime::utc(2025, 3, 28, 20)},
        {"weekly across a year end", DateTime::utc(2025, 12, 29, 23), AutomationCadence::weekly, 0, "Pacific/Pago_Pago",
         DateTime::utc(2026, 1, 5, 11)},
        {"monthly from December", DateTime::utc(2025, 12, 31, 23), AutomationCadence::monthly, 0, "Pacific/Pago_Pago",
         DateTime::utc(2026, 1, 31, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service.nextEvaluation(c.now, c.cadence, c.minutes, c.zone), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
