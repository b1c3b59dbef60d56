/*
 * Checks the Qt-backed zone database. Only exact ids from the system database are valid, and
 * wall-clock times convert to UTC and back. Skipped and repeated times resolve as shown, and
 * unknown zones or impossible dates throw.
 */
#include "services/support/qt_time_zone_database.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(QtTimeZoneDatabase, KnowsTheZonesOfTheSystemDatabaseOnly)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // Ids must match exactly: wrong case, a trailing space, a path and a UTC offset are refused.
    // Alias ids such as "US/Eastern" and "Etc/GMT+1" are accepted.
    const std::vector<Case> cases{
        {"Europe/Paris", true},
        {"America/Argentina/Buenos_Aires", true},
        {"UTC", true},
        {"Etc/GMT+1", true},
        {"US/Eastern", true},
        {"europe/paris", false},
        {"Europe/Paris ", false},
        {"Mars/Olympus", false},
        {"../../etc/passwd", false},
        {"UTC+05:30", false},
        {"", false},
    };
    const QtTimeZoneDatabase database;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(database.isValid(c.id), c.valid);
    }
}

TEST(QtTimeZoneDatabase, ConvertsBetweenWallClockAndUtc)
{
    struct Case {
        std::string name;
        std::string zone;
        LocalDateTime local;
        DateTime utc;
    };
    // Each case is checked both ways. Kolkata, 5:30 ahead of UTC, puts midnight on 1 January at
    // 18:30 UTC on the day before.
    const std::vector<Case> cases{
        {"winter in Paris", "Europe/Paris", {2025, 1, 15, 9, 0, 0}, DateTime::utc(2025, 1, 15, 8)},
        {"summer in Paris", "Europe/Paris", {2025, 7, 15, 9, 0, 0}, DateTime::utc(2025, 7, 15, 7)},
        {"a half-hour zone", "Asia/Kolkata", {2025, 1, 1, 0, 0, 0}, DateTime::utc(2024, 12, 31, 18, 30)},
        {"west of UTC, the day before", "America/Los_Angeles", {2024, 12, 31, 20, 0, 0}, DateTime::utc(2025, 1, 1, 4)},
        {"UTC", "UTC", {2024, 2, 29, 23, 59, 59}, DateTime::utc(2024, 2, 29, 23, 59, 59)},
    };
    const QtTimeZoneDatabase database;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(database.toUtc(c.zone, c.local), c.utc);
        EXPECT_EQ(database.toLocal(c.zone, c.utc), c.local);
    }
}

TEST(QtTimeZoneDatabase, ResolvesSkippedAndRepeatedWallClockTimes)
{
    const QtTimeZoneDatabase database;
    // Paris skips 02:00..03:00 on 30 March 2025: 02:30 moves forward by the hour to 03:30 CEST.
    EXPECT_EQ(database.toUtc("Europe/Paris", {2025, 3, 30, 2, 30, 0}), DateTime::utc(2025, 3, 30, 1, 30));
    // Paris shows 02:00..03:00 twice on 26 October 2025: the second time (back on CET) is taken.
    EXPECT_EQ(database.toUtc("Europe/Paris", {2025, 10, 26, 2, 30, 0}), DateTime::utc(2025, 10, 26, 1, 30));
}

TEST(QtTimeZoneDatabase, RefusesUnknownZonesAndImpossibleDates)
{
    const QtTimeZoneDatabase database;
    // An unknown zone is refused in either direction with UnknownTimeZoneError, while 30 February
    // in a valid zone is an ArgumentError.
    EXPECT_THROW((void)database.toLocal("Mars/Olympus", DateTime::utc(2025)), UnknownTimeZoneError);
    EXPECT_THROW((void)database.toUtc("UTC+05:30", {2025, 1, 1, 0, 0, 0}), UnknownTimeZoneError);
    EXPECT_THROW((void)database.toUtc("UTC", {2025, 2, 30, 0, 0, 0}), ArgumentError);
}

}  // namespace
}  // namespace ferrolin
