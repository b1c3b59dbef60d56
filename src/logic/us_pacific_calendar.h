#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"

// The calendar that App Store start dates follow. App Store Connect judges "today" in US Pacific
// time, so a start date is valid only from the next Pacific day on. Daylight time is computed by
// the US rule (second Sunday of March to first Sunday of November) in whole days at UTC−8, with
// no time-zone database: on both change days the hour in which this differs from the legal
// 02:00 switch never crosses midnight, so every calendar date computed here is the same.

namespace ferrolin {

// The day of the month of the n-th Sunday (n from 1) of the month.
[[nodiscard]] int nthWeekdayOfMonth(int year, int month, int n);

// True when the calendar date of `instant` − 8 hours lies on or after the second Sunday of March
// and before the first Sunday of November of its year.
[[nodiscard]] bool isPacificDstNow(const DateTime& instant);

// The base territory's offset from UTC in hours: −7 or −8 for "US" (any case), 0 for every
// other territory.
[[nodiscard]] int baseTimezoneOffsetHours(std::string_view territory, const DateTime& instant);

// The earliest start date App Store Connect accepts at `now`: the day after today in US Pacific
// time, as midnight UTC.
[[nodiscard]] DateTime minimumFutureStartDateForBase(const DateTime& now);

// The calendar date of `date` (its own year, month and day, in its own zone) as midnight UTC, or
// the minimum start date when that is earlier.
[[nodiscard]] DateTime normalizeFutureStartDateForBase(const DateTime& date, const DateTime& now);

// True when the calendar date of `startDate` (its own fields) is later than today in the base
// territory (alpha-2; US Pacific time for "US", UTC otherwise).
[[nodiscard]] bool isStartFutureForBase(std::string_view baseIso2, const DateTime& startDate, const DateTime& now);

// "YYYY-MM-DD" of the date's own year, month and day, the form App Store Connect takes dates in.
[[nodiscard]] std::string calendarDateText(const DateTime& date);

// The US Pacific calendar date of the instant, as midnight UTC: the day App Store Connect names
// for a start instant. Shown by its own fields, it is that day in every time zone, where the
// instant converted to local time would be the day before west of US Pacific time.
[[nodiscard]] DateTime usPacificDay(const DateTime& instant);

// Today as App Store Connect judges start dates: the US Pacific calendar date of the instant.
[[nodiscard]] std::string usPacificToday(const DateTime& now);

// The instant, in UTC, at which the US Pacific calendar day of the date's own year, month and day
// begins: the first instant whose usPacificToday is that day.
[[nodiscard]] DateTime usPacificDayStart(const DateTime& date);

// A date App Store Connect sends as the instant it takes effect, in UTC. Its bare dates
// ("YYYY-MM-DD") are US Pacific calendar days, so a date begins at usPacificDayStart and comparing
// it with "now" compares Pacific days whatever the machine's time zone. A date-time with a zone is
// that instant; one without a zone is that time of the Pacific day. Blanks around the text are
// ignored; anything else gives none.
[[nodiscard]] std::optional<DateTime> parseUsPacificDate(std::string_view text);

}  // namespace ferrolin
