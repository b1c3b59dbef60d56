#include "logic/us_pacific_calendar.h"

#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr int kPacificStandardOffsetHours = -8;
constexpr int kPacificDaylightOffsetHours = -7;

// Midnight UTC of the date's own calendar fields.
DateTime utcDateOf(const DateTime& date)
{
    return DateTime::utc(date.year(), date.month(), date.day());
}

// The calendar date, read as UTC fields, of the instant shifted by the offset.
DateTime shiftedDate(const DateTime& instant, int offsetHours)
{
    return utcDateOf(instant.toUtc().addHours(offsetHours));
}

}  // namespace

int nthWeekdayOfMonth(int year, int month, int n)
{
    const int firstWeekday = DateTime::utc(year, month, 1).weekday();
    return ((14 - firstWeekday) % 7) + 1 + 7 * (n - 1);
}

bool isPacificDstNow(const DateTime& instant)
{
    const DateTime day = shiftedDate(instant, kPacificStandardOffsetHours);
    const int year = day.year();
    const DateTime start = DateTime::utc(year, 3, nthWeekdayOfMonth(year, 3, 2));
    const DateTime end = DateTime::utc(year, 11, nthWeekdayOfMonth(year, 11, 1));
    return day >= start && day < end;
}

int baseTimezoneOffsetHours(std::string_view territory, const DateTime& instant)
{
    if (toUpperAscii(territory) != "US") {
        return 0;
    }
    return isPacificDstNow(instant) ? kPacificDaylightOffsetHours : kPacificStandardOffsetHours;
}

DateTime minimumFutureStartDateForBase(const DateTime& now)
{
    return shiftedDate(now, baseTimezoneOffsetHours("US", now)).addDays(1);
}

DateTime normalizeFutureStartDateForBase(const DateTime& date, const DateTime& now)
{
    const DateTime requested = utcDateOf(date);
    const DateTime minimum = minimumFutureStartDateForBase(now);
    return requested < minimum ? minimum : requested;
}

bool isStartFutureForBase(std::string_view baseIso2, const DateTime& startDate, const DateTime& now)
{
    const DateTime today = shiftedDate(now, baseTimezoneOffsetHours(baseIso2, now));
    return utcDateOf(startDate) > today;
}

std::string calendarDateText(const DateTime& date)
{
    return utcDateOf(date).toIso8601String().substr(0, 10);
}

DateTime usPacificDay(const DateTime& instant)
{
    return shiftedDate(instant, baseTimezoneOffsetHours("US", instant));
}

std::string usPacificToday(const DateTime& now)
{
    return calendarDateText(usPacificDay(now));
}

DateTime usPacificDayStart(const DateTime& date)
{
    const DateTime midnight = utcDateOf(date);
    // The day begins at 00:00 of daylight time or of standard time; the earlier one counts when
    // the calendar already says that day then.
    const DateTime daylightStart = midnight.addHours(-kPacificDaylightOffsetHours);
    return usPacificToday(daylightStart) == calendarDateText(midnight)
        ? daylightStart
        : midnight.addHours(-kPacificStandardOffsetHours);
}

std::optional<DateTime> parseUsPacificDate(std::string_view text)
{
    const std::string trimmed = trim(text);
    // Read as UTC fields first, so that the machine's zone plays no part: a text that carries a
    // zone of its own does not take the added one.
    const bool dateOnly = trimmed.find_first_of("T ") == std::string::npos;
    if (const std::optional<DateTime> fields = DateTime::parse(trimmed + (dateOnly ? "T00:00:00Z" : "Z"))) {
        const DateTime midnight = utcDateOf(*fields);
        return usPacificDayStart(midnight).addMicroseconds(fields->differenceMicroseconds(midnight));
    }
    const std::optional<DateTime> zoned = DateTime::parse(trimmed);
    return zoned && zoned->isUtc() ? zoned : std::nullopt;
}

}  // namespace ferrolin
