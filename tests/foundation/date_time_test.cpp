/*
 * Tests DateTime, a count of microseconds since 1970 held in either UTC or local form. The tests
 * cover ISO 8601 writing and parsing, calendar fields, arithmetic that stays inside the 64-bit
 * range, and ordering. Zone-dependent tests set the zone with ScopedTimeZone so their expected
 * texts hold on any machine. Equality also compares the form, while ordering looks only at the
 * instant.
 */
#include "foundation/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

using test::ScopedTimeZone;

// Every row is written and then parsed back, so the writer's text must be one that parse accepts
// and returns unchanged. Three fraction digits are written unless a microsecond is set, and then
// six. At -1 microsecond the fields floor to the previous second, giving .999999 with no minus
// sign. Years 10000 and -1 take a sign and six digits.
TEST(DateTimeIso, WriterTable)
{
    struct Case {
        DateTime time;
        std::string text;
    };
    // The last row passes 1500 milliseconds, which carries one whole second into the seconds
    // field, as the month and day rows carry.
    const std::vector<Case> cases{
        {DateTime::fromMicrosecondsSinceEpoch(0), "1970-01-01T00:00:00.000Z"},
        {DateTime::utc(2024, 2, 29, 23, 59, 58, 7), "2024-02-29T23:59:58.007Z"},
        {DateTime::utc(2024, 1, 31, 10, 15, 0, 123, 456), "2024-01-31T10:15:00.123456Z"},
        {DateTime::utc(2024, 1, 31, 10, 15, 0, 0, 1), "2024-01-31T10:15:00.000001Z"},
        {DateTime::fromMicrosecondsSinceEpoch(-1), "1969-12-31T23:59:59.999999Z"},
        {DateTime::utc(1900, 3, 1), "1900-03-01T00:00:00.000Z"},
        {DateTime::utc(1, 1, 1), "0001-01-01T00:00:00.000Z"},
        {DateTime::utc(10000, 1, 1), "+010000-01-01T00:00:00.000Z"},
        {DateTime::utc(-1, 12, 31), "-000001-12-31T00:00:00.000Z"},
        // Fields normalise: month 13 is January of the next year, day 0 the month's last day.
        {DateTime::utc(2023, 13, 1), "2024-01-01T00:00:00.000Z"},
        {DateTime::utc(2024, 3, 0), "2024-02-29T00:00:00.000Z"},
        {DateTime::utc(2024, 1, 1, 0, 0, 0, 1500), "2024-01-01T00:00:01.500Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.time.toIso8601String(), c.text);
        // parse must give the UTC form for Z text, since a local value at the same instant would
        // not compare equal.
        EXPECT_EQ(DateTime::parse(c.text), c.time);
    }
}

// The offset is subtracted from the wall clock, so the result is always UTC. For example,
// 10:15+05:30 gives 04:45Z, 10:15-0800 gives 18:15Z, and 01:00+02:00 on 1 January falls back into
// the previous year.
TEST(DateTimeIso, ZonedTextTable)
{
    struct Case {
        std::string text;
        DateTime time;
    };
    // The last row is 164 days and 13340 seconds before the epoch: 164 × 86400 + 13340 = 14182940
    // seconds, so its count is negative.
    const std::vector<Case> cases{
        {"2024-01-31T10:15:00Z", DateTime::utc(2024, 1, 31, 10, 15)},
        {"2024-01-31T10:15:00.5Z", DateTime::utc(2024, 1, 31, 10, 15, 0, 500)},
        {"2024-01-31 10:15:00.123456Z", DateTime::utc(2024, 1, 31, 10, 15, 0, 123, 456)},
        // Digits after the sixth are dropped.
        {"2024-01-31T10:15:00.123456789Z", DateTime::utc(2024, 1, 31, 10, 15, 0, 123, 456)},
        {"2024-01-31T10:15Z", DateTime::utc(2024, 1, 31, 10, 15)},
        {"2024-01-31T10:15:00+05:30", DateTime::utc(2024, 1, 31, 4, 45)},
        {"2024-01-31T10:15:00-0800", DateTime::utc(2024, 1, 31, 18, 15)},
        {"2024-01-31T10:15:00+02", DateTime::utc(2024, 1, 31, 8, 15)},
        {"2024-01-01T01:00:00+02:00", DateTime::utc(2023, 12, 31, 23)},
        {"1969-07-20T20:17:40Z", DateTime::fromMicrosecondsSinceEpoch(-14182940LL * 1000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = DateTime::parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->isUtc());
        EXPECT_EQ(*parsed, c.time);
    }
}

// Month and day are checked against the calendar: 2024 is a leap year, so only 2023-02-29 fails.
// Hour 24 and minute or second 60 fail, a fraction needs a digit, and an offset needs two hour
// digits below 24. Surrounding spaces are refused. Each such text gives nullopt, not an exception.
TEST(DateTimeIso, UnparseableTextGivesNone)
{
    for (const std::string text : {"",
                                   "garbage",
                                   "2024",
                                   "2024-1-31",
                                   "2024-13-01",
                                   "2024-00-10",
                                   "2024-02-30",
                                   "2023-02-29",
                                   "2024-01-32",
                                   "2024-01-31T",
                                   "2024-01-31T24:00:00Z",
                                   "2024-01-31T10:60:00Z",
                                   "2024-01-31T10:15:60Z",
                                   "2024-01-31T10:15:00.Z",
                                   "2024-01-31T10:15:00+5",
                                   "2024-01-31T10:15:00+05:",
                                   "2024-01-31T10:15:00+24:00",
                                   "2024-01-31T10:15:00ZZ",
                                   "2024-01-31X10:15:00Z",
                                   " 2024-01-31",
                                   "2024-01-31 ",
                                   "2024-01-31Z",
                                   "+2024-01-31"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DateTime::parse(text), std::nullopt);
    }
}

// With no zone, the text is read as Los Angeles wall-clock time and stays in local form. January
// is 8 hours behind UTC and July 7, and a bare date means local midnight. The 1960 row also gets 7
// hours, so zone rules reach back before the epoch.
TEST(DateTimeIso, ZonelessTextIsLocalTime)
{
    const ScopedTimeZone zone("America/Los_Angeles");
    struct Case {
        std::string text;
        std::string utcText;
    };
    const std::vector<Case> cases{
        {"2024-01-31", "2024-01-31T08:00:00.000Z"},          {"2024-07-04", "2024-07-04T07:00:00.000Z"},
        {"2024-01-31T10:15:00", "2024-01-31T18:15:00.000Z"}, {"2024-01-31 10:15:00.250", "2024-01-31T18:15:00.250Z"},
        {"1960-06-01T00:00:00", "1960-06-01T07:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = DateTime::parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_FALSE(parsed->isUtc());
        EXPECT_EQ(toUtcIsoString(*parsed), c.utcText);
    }
}

// toLocal keeps the instant and changes only the form: 18:15Z becomes 10:15 at -8 hours, written
// without Z, and parsing that text returns an equal local value. Weekday 3 for Wednesday 31
// January matches Monday being 1.
TEST(DateTimeLocal, FieldsAndTextFollowTimeZone)
{
    const ScopedTimeZone zone("America/Los_Angeles");
    const DateTime instant = DateTime::utc(2024, 1, 31, 18, 15, 0, 250);
    const DateTime local = instant.toLocal();
    EXPECT_EQ(local.toIso8601String(), "2024-01-31T10:15:00.250");
    EXPECT_EQ(DateTime::parse(local.toIso8601String()), local);
    EXPECT_EQ(local.utcOffsetSeconds(), -8 * 3600);
    EXPECT_EQ(local.hour(), 10);
    EXPECT_EQ(local.weekday(), 3);
    EXPECT_EQ(instant.utcOffsetSeconds(), 0);
    EXPECT_TRUE(local.isAtSameMomentAs(instant));
    EXPECT_NE(local, instant);
}

// addDays(1) adds 24 × 3600 seconds, so 12:00 at -8 (20:00Z) becomes 20:00Z the next day, which
// reads 13:00 at -7.
TEST(DateTimeLocal, CrossingDaylightSavingKeepsWallClock)
{
    const ScopedTimeZone zone("America/Los_Angeles");
    // Clocks went forward on 2024-03-10 at 02:00; the day before and after are 23 hours apart.
    const DateTime before = DateTime::local(2024, 3, 9, 12);
    const DateTime after = DateTime::local(2024, 3, 10, 12);
    EXPECT_EQ(after.differenceMicroseconds(before), 23LL * 3600 * 1000000);
    EXPECT_EQ(before.utcOffsetSeconds(), -8 * 3600);
    EXPECT_EQ(after.utcOffsetSeconds(), -7 * 3600);
    EXPECT_EQ(after.toIso8601String(), "2024-03-10T12:00:00.000");
    EXPECT_EQ(toUtcIsoString(after), "2024-03-10T19:00:00.000Z");
    // Adding a day of seconds across the change lands an hour later on the wall clock.
    EXPECT_EQ(before.addDays(1).toIso8601String(), "2024-03-10T13:00:00.000");
}

// Every field floors toward the past, so -1 microsecond is 23:59:59 with 999 milliseconds and 999
// microseconds, and millisecondsSinceEpoch gives -1, not 0. The two weekday rows fix Sunday at 7
// and Monday at 1.
TEST(DateTimeUtc, FieldsBeforeAndAfterEpoch)
{
    const DateTime time = DateTime::fromMicrosecondsSinceEpoch(-1);
    EXPECT_EQ(time.year(), 1969);
    EXPECT_EQ(time.month(), 12);
    EXPECT_EQ(time.day(), 31);
    EXPECT_EQ(time.hour(), 23);
    EXPECT_EQ(time.minute(), 59);
    EXPECT_EQ(time.second(), 59);
    EXPECT_EQ(time.millisecond(), 999);
    EXPECT_EQ(time.microsecond(), 999);
    EXPECT_EQ(time.weekday(), 3);
    EXPECT_EQ(time.millisecondsSinceEpoch(), -1);
    EXPECT_EQ(DateTime::utc(2024, 6, 2).weekday(), 7);
    EXPECT_EQ(DateTime::utc(2024, 6, 3).weekday(), 1);
    EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(1706696100123).toIso8601String(), "2024-01-31T10:15:00.123Z");
}

// Two billion years is beyond what a 64-bit microsecond count can hold, so utc throws; what()
// carries the "Invalid argument(s): " prefix.
TEST(DateTimeUtc, FieldsBeyondRangeThrow)
{
    try {
        (void)DateTime::utc(2'000'000'000);
        FAIL() << "expected ArgumentError";
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Invalid argument(s): Date-time fields are out of range");
    }
}

// The signed 64-bit microsecond count bounds every result. 9223372036854 seconds is
// 9223372036854000000 microseconds, still under INT64_MAX, but one second more passes it. The
// DateTime() rows land on exactly seconds × 1000000, so a default value sits at the epoch. The
// thrown message repeats the requested seconds.
TEST(DateTimeFault, AddSecondsRefusesToLeaveTheRange)
{
    const DateTime start = DateTime::utc(2024, 1, 1);
    const DateTime last = DateTime::fromMicrosecondsSinceEpoch(INT64_MAX);
    struct Case {
        DateTime from;
        std::int64_t seconds;
        std::optional<std::int64_t> micros;
    };
    const std::vector<Case> cases{
        {start, 3600, start.microsecondsSinceEpoch() + 3'600'000'000},
        {DateTime(), 9'223'372'036'854, 9'223'372'036'854'000'000},
        {DateTime(), -9'223'372'036'854, -9'223'372'036'854'000'000},
        {DateTime(), 9'223'372'036'855, std::nullopt},
        {start, 10'000'000'000'000, std::nullopt},
        {start, INT64_MAX, std::nullopt},
        {start, INT64_MIN, std::nullopt},
        {last, 0, INT64_MAX},
        {last, 1, std::nullopt},
        {DateTime::fromMicrosecondsSinceEpoch(INT64_MIN), -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        if (c.micros) {
            EXPECT_EQ(c.from.addSeconds(c.seconds).microsecondsSinceEpoch(), *c.micros);
            continue;
        }
        try {
            (void)c.from.addSeconds(c.seconds);
            // ADD_FAILURE rather than FAIL, because FAIL returns from the test and would skip the
            // remaining rows.
            ADD_FAILURE() << "expected ArgumentError";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(),
                      "Adding " + std::to_string(c.seconds) + " seconds leaves the range of a date-time");
        }
    }
}

TEST(DateTimeOrder, ComparesInstantsOnly)
{
    const DateTime early = DateTime::utc(2024, 1, 1);
    const DateTime late = early.addHours(1);
    EXPECT_LT(early, late);
    EXPECT_TRUE(early.isBefore(late));
    EXPECT_TRUE(late.isAfter(early));
}

// The <=> ordering is weak: a local and a UTC value for one instant are equivalent and neither is
// less, yet == still tells them apart by form. toUtc restores an equal value.
TEST(DateTimeOrder, SameInstantInAnotherFormIsEquivalentButNotEqual)
{
    const DateTime utc = DateTime::utc(2024, 1, 1);
    const DateTime local = utc.toLocal();
    EXPECT_EQ(local <=> utc, std::weak_ordering::equivalent);
    EXPECT_FALSE(local < utc);
    EXPECT_FALSE(utc < local);
    EXPECT_NE(local, utc);
    EXPECT_EQ(local.toUtc(), utc);
}

}  // namespace
}  // namespace ferrolin
