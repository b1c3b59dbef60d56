/*
 * Formats dates with ICU. formatShortDate asks the locale's pattern generator for the best year,
 * abbreviated month and day pattern, falling back to the US locale and a fixed pattern. It then
 * formats the date's calendar fields through a Gregorian calendar set to UTC. formatShortDateTime
 * converts the value to local time first and appends its hour and minute.
 */
#include "foundation/date_text.h"

#include <array>
#include <cstdio>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace ferrolin {

std::string formatShortDate(const DateTime& date, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where
        = icu::Locale::forLanguageTag(icu::StringPiece(locale.data(), static_cast<int32_t>(locale.size())), status);
    // A tag ICU cannot parse falls back to the US locale.
    const icu::Locale chosen = U_SUCCESS(status) ? where : icu::Locale::getUS();
    status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(chosen, status));
    icu::UnicodeString pattern = U_SUCCESS(status) ? patterns->getBestPattern("yMMMd", status) : "";
    if (U_FAILURE(status) || pattern.isEmpty()) {
        // Used when the generator cannot be built or gives an empty pattern.
        pattern = "MMM d, y";
        status = U_ZERO_ERROR;
    }
    // The calendar fields are formatted as they are: the date is placed at noon UTC and
    // formatted in UTC, so no zone can move it to another day.
    icu::SimpleDateFormat format(pattern, chosen, status);
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("Etc/UTC"));
    format.setTimeZone(*utc);
    icu::GregorianCalendar calendar(*utc, chosen, status);
    calendar.clear();
    // ICU months count from 0, so June, month 6, is set as 5.
    calendar.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate when = calendar.getTime(status);
    if (U_FAILURE(status)) {
        // If the calendar fails, the first ten characters of the ISO text are returned, YYYY-MM-DD
        // for years 0..9999.
        return date.toIso8601String().substr(0, 10);
    }
    icu::UnicodeString text;
    format.format(when, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string formatShortDateTime(const DateTime& dateTime, std::string_view locale)
{
    const DateTime local = dateTime.toLocal();
    std::array<char, 8> time{};
    // Two two-digit fields, the colon and the terminator fit in 8 bytes, since hour and minute
    // stay below 100.
    std::snprintf(time.data(), time.size(), "%02d:%02d", local.hour(), local.minute());
    return formatShortDate(local, locale) + " \u2022 " + time.data();
}

}  // namespace ferrolin
