/*
 * Tests calendar helpers for the US base territory, whose day boundaries sit at UTC-8 in standard
 * time and UTC-7 in daylight time. The offset switches at 00:00 UTC-8 on the change Sundays,
 * rather than partway through the day. The tests cover finding those Sundays, the offset at an
 * instant, the earliest and normalized start dates, the future-start test, day starts, and parsing
 * of date text as Pacific days. Other base territories use UTC, and results are UTC DateTimes.
 */
#include "logic/us_pacific_calendar.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/scoped_time_zone.h"

namespace ferrolin {
namespace {

TEST(UsPacificCalendar, NthSundayOfMonth)
{
    struct Case {
        int year;
        int month;
        int n;
        int day;
    };
    // March 2025 starts on a Saturday, so its Sundays fall on the 2nd and 9th. March 2026 starts
    // on a Sunday (1st, 8th). March 2027 starts on a Monday (7th, 14th).
    const std::vector<Case> cases{
        {2025, 3, 2, 9},  {2025, 11, 1, 2},  // months starting on a Saturday
        {2026, 3, 1, 1},  {2026, 3, 2, 8},   // a month starting on a Sunday
        {2027, 3, 2, 14}, {2027, 11, 1, 7},  // a month starting on a Monday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + " #" + std::to_string(c.n));
        EXPECT_EQ(nthWeekdayOfMonth(c.year, c.month, c.n), c.day);
    }
}

TEST(UsPacificCalendar, OffsetChangesByWholeDaysAtUtcMinusEight)
{
    struct Case {
        std::string name;
        std::string territory;
        DateTime instant;
        int offset;
    };
    // 2025-03-09 08:00 UTC is 00:00 at UTC-8 on the second Sunday of March, so -7 applies from
    // that minute, and 07:59 is still -8. November's first Sunday works the same way in reverse.
    // Only the alpha-2 "US", in either case, gets the Pacific offset; GB and "USA" get 0.
    const std::vector<Case> cases{
        {"the day before daylight time", "US", DateTime::utc(2025, 3, 8, 9), -8},
        {"last minute before the March change day at UTC-8", "US", DateTime::utc(2025, 3, 9, 7, 59), -8},
        {"the March change day from 00:00 at UTC-8", "US", DateTime::utc(2025, 3, 9, 8), -7},
        {"01:00 at UTC-8 on the March change day", "US", DateTime::utc(2025, 3, 9, 9), -7},
        {"summer, lower-case code", "us", DateTime::utc(2025, 7, 1, 12), -7},
        {"last minute before the November change day at UTC-8", "US", DateTime::utc(2025, 11, 2, 7, 59), -7},
        {"the November change day from 00:00 at UTC-8", "US", DateTime::utc(2025, 11, 2, 8), -8},
        {"winter", "US", DateTime::utc(2025, 1, 15, 12), -8},
        {"another base territory", "GB", DateTime::utc(2025, 7, 1, 12), 0},
        {"an alpha-3 code is not the US", "USA", DateTime::utc(2025, 7, 1, 12), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(baseTimezoneOffsetHours(c.territory, c.instant), c.offset);
    }
}

TEST(UsPacificCalendar, MinimumStartIsTheNextPacificDay)
{
    struct Case {
        std::string name;
        DateTime now;
        DateTime minimum;
    };
    // The minimum is midnight UTC of the Pacific date after today. 2025-06-20 06:00 UTC is 23:00
    // PDT on 06-19, so the minimum is 06-20; one hour later it becomes 06-21. 12-31 20:00 UTC is
    // noon PST, so the minimum crosses into 2026-01-01.
    const std::vector<Case> cases{
        {"23:00 PDT", DateTime::utc(2025, 6, 20, 6), DateTime::utc(2025, 6, 20)},
        {"00:00 PDT", DateTime::utc(2025, 6, 20, 7), DateTime::utc(2025, 6, 21)},
        {"23:59 PST", DateTime::utc(2025, 1, 15, 7, 59), DateTime::utc(2025, 1, 15)},
        {"00:00 PST", DateTime::utc(2025, 1, 15, 8), DateTime::utc(2025, 1, 16)},
        {"last day of the year", DateTime::utc(2025, 12, 31, 20), DateTime::utc(2026, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(minimumFutureStartDateForBase(c.now), c.minimum);
    }
}

TEST(UsPacificCalendar, NormalizedStartIsADateNotBeforeTheMinimum)
{
    const DateTime now = DateTime::utc(2025, 6, 20, 12);  // 05:00 PDT on 2025-06-20
    struct Case {
        std::string name;
        DateTime date;
        DateTime start;
    };
    // The date's own calendar fields are kept at midnight UTC and then raised to the minimum. Here
    // now is 05:00 PDT on 06-20, so the minimum is 06-21. The local 23:30 keeps 07-04 whatever the
    // machine's zone.
    const std::vector<Case> cases{
        {"today becomes tomorrow", DateTime::utc(2025, 6, 20, 12), DateTime::utc(2025, 6, 21)},
        {"the past becomes tomorrow", DateTime::utc(2024, 1, 1), DateTime::utc(2025, 6, 21)},
        {"a later date keeps its day at midnight UTC", DateTime::utc(2025, 7, 4, 15, 30), DateTime::utc(2025, 7, 4)},
        {"a local date keeps its own fields", DateTime::local(2025, 7, 4, 23, 30), DateTime::utc(2025, 7, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DateTime start = normalizeFutureStartDateForBase(c.date, now);
        EXPECT_EQ(start, c.start);
        EXPECT_TRUE(start.isUtc());
    }
}

TEST(UsPacificCalendar, StartIsFutureAgainstTodayOfTheBaseTerritory)
{
    struct Case {
        std::string name;
        std::string base;
        DateTime now;
        DateTime start;
        bool future;
    };
    // 2025-03-09 09:00 UTC is 02:00 PDT on 03-09, so that day is not future. 2025-03-10 02:00 UTC
    // is still 03-09 19:00 PDT, so 03-10 is future for US, but for GB the UTC date is already
    // 03-10. The start's own date, 03-11, counts rather than its hour.
    const std::vector<Case> cases{
        {"US today is not future", "US", DateTime::utc(2025, 3, 9, 9), DateTime::utc(2025, 3, 9), false},
        {"US tomorrow is future", "US", DateTime::utc(2025, 3, 9, 9), DateTime::utc(2025, 3, 10), true},
        {"US is still on the previous day", "US", DateTime::utc(2025, 3, 10, 2), DateTime::utc(2025, 3, 10), true},
        {"other bases use the UTC date", "GB", DateTime::utc(2025, 3, 10, 2), DateTime::utc(2025, 3, 10), false},
        {"the start's own fields count", "GB", DateTime::utc(2025, 3, 10, 2), DateTime::utc(2025, 3, 11, 23), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isStartFutureForBase(c.base, c.start, c.now), c.future);
    }
}

TEST(UsPacificCalendar, CalendarDateText)
{
    // The text comes from the date's own fields, so a local late-evening time keeps its date.
    EXPECT_EQ(calendarDateText(DateTime::utc(2025, 7, 1)), "2025-07-01");
    EXPECT_EQ(calendarDateText(DateTime::local(2025, 12, 31, 23, 59)), "2025-12-31");
}

TEST(UsPacificCalendar, APacificDayBeginsWhenTodaySaysItsDate)
{
    struct Case {
        std::string name;
        DateTime date;
        DateTime start;
    };
    // A day starts at 08:00 UTC in standard time and 07:00 UTC in daylight time. Each change day
    // begins under the offset that held before it, because the switch happens at its first minute.
    const std::vector<Case> cases{
        {"winter", DateTime::utc(2026, 3, 2), DateTime::utc(2026, 3, 2, 8)},
        {"summer", DateTime::utc(2026, 7, 1), DateTime::utc(2026, 7, 1, 7)},
        {"the March change day still begins in standard time", DateTime::utc(2025, 3, 9), DateTime::utc(2025, 3, 9, 8)},
        {"the day after it", DateTime::utc(2025, 3, 10), DateTime::utc(2025, 3, 10, 7)},
        {"the November change day still begins in daylight time", DateTime::utc(2025, 11, 2),
         DateTime::utc(2025, 11, 2, 7)},
        {"the day after it", DateTime::utc(2025, 11, 3), DateTime::utc(2025, 11, 3, 8)},
        {"the time of day plays no part", DateTime::utc(2026, 3, 2, 23, 59), DateTime::utc(2026, 3, 2, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usPacificDayStart(c.date), c.start);
    }
}

TEST(UsPacificCalendar, EveryDayStartsExactlyWhereUsPacificTodayTurns)
{
    // Covers four full years, including a leap year and every change day. For each date, the day
    // start is the first instant `usPacificToday` gives that date, and the microsecond before
    // still gives the previous date.
    for (DateTime day = DateTime::utc(2024, 1, 1); day < DateTime::utc(2028, 1, 1); day = day.addDays(1)) {
        SCOPED_TRACE(calendarDateText(day));
        const DateTime start = usPacificDayStart(day);
        EXPECT_EQ(usPacificToday(start), calendarDateText(day));
        EXPECT_EQ(usPacificToday(start.addMicroseconds(-1)), calendarDateText(day.addDays(-1)));
    }
}

TEST(UsPacificCalendar, AppleDatesAreReadAsPacificDaysInEveryZone)
{
    struct Case {
        std::string text;
        std::optional<DateTime> instant;
    };
    // A bare date becomes its Pacific day start, and a zoneless time is Pacific wall time (10:30
    // PST is 18:30 UTC). "Z" and explicit offsets are honoured. Empty, unreadable and impossible
    // dates such as 02-30 give no instant.
    const std::vector<Case> cases{
        {"2026-03-02", DateTime::utc(2026, 3, 2, 8)},
        {" 2026-07-01 ", DateTime::utc(2026, 7, 1, 7)},
        {"2026-03-02T10:30:00", DateTime::utc(2026, 3, 2, 18, 30)},
        {"2026-03-01T12:00:00Z", DateTime::utc(2026, 3, 1, 12)},
        {"2026-03-01T23:30:00-05:00", DateTime::utc(2026, 3, 2, 4, 30)},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"2026-02-30", std::nullopt},
    };
    // The same cases run under several process time zones, showing that the result does not depend
    // on the machine's zone.
    for (const char* zone : {"Asia/Tokyo", "Pacific/Kiritimati", "America/Los_Angeles", "UTC"}) {
        const test::ScopedTimeZone scoped(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.text);
            const std::optional<DateTime> parsed = parseUsPacificDate(c.text);
            EXPECT_EQ(parsed, c.instant);
            if (parsed) {
                EXPECT_TRUE(parsed->isUtc());
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
