#include "foundation/locale_format.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/errors.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace ferrolin {

namespace {

std::mutex& formatMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& currentFormatLocale()
{
    static std::string locale = "en-US";
    return locale;
}

icu::Locale icuLocale(std::string_view tag)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale
        = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    if (U_FAILURE(status) || locale.isBogus()) {
        return icu::Locale("en", "US");
    }
    return locale;
}

// The medium date of the locale ("Mar 3, 2025", "03.03.2025") and its 24-hour "Hm" pattern,
// in UTC: the caller hands in the wall-clock time already shifted by the local offset, so the
// time zone rules are those of DateTime and of nothing else.
std::unique_ptr<icu::SimpleDateFormat> makeDateTimeFormat(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(date.get());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (simple == nullptr || U_FAILURE(status)) {
        throw StateError("The date formats of the locale could not be loaded.");
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    const icu::UnicodeString time = generator->getBestPattern(icu::UnicodeString("Hm"), status);
    if (U_FAILURE(status)) {
        throw StateError("The time format of the locale could not be loaded.");
    }
    pattern += icu::UnicodeString(" ") + time;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        throw StateError("The date and time format of the locale could not be built.");
    }
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    return format;
}

}  // namespace

void setFormatLocale(std::string_view locale)
{
    const std::lock_guard lock(formatMutex());
    currentFormatLocale() = std::string(locale);
}

std::string formatLocale()
{
    const std::lock_guard lock(formatMutex());
    return currentFormatLocale();
}

std::string formatLocalDateTime(const DateTime& moment, std::string_view locale)
{
    const DateTime local = moment.toLocal();
    const auto wallClockMillis
        = static_cast<double>(local.millisecondsSinceEpoch()) + static_cast<double>(local.utcOffsetSeconds()) * 1000.0;
    const std::lock_guard lock(formatMutex());
    static std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formats;
    auto found = formats.find(locale);
    if (found == formats.end()) {
        found = formats.emplace(std::string(locale), makeDateTimeFormat(icuLocale(locale))).first;
    }
    icu::UnicodeString text;
    found->second->format(wallClockMillis, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string formatLocalDateTime(const DateTime& moment)
{
    return formatLocalDateTime(moment, formatLocale());
}

std::string formatLocalTime(const DateTime& moment, std::string_view locale)
{
    const DateTime local = moment.toLocal();
    const auto wallClockMillis
        = static_cast<double>(local.millisecondsSinceEpoch()) + static_cast<double>(local.utcOffsetSeconds()) * 1000.0;
    const icu::Locale chosen = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(chosen, status));
    icu::UnicodeString pattern = U_SUCCESS(status) ? patterns->getBestPattern("Hm", status) : "";
    if (U_FAILURE(status) || pattern.isEmpty()) {
        pattern = "HH:mm";
        status = U_ZERO_ERROR;
    }
    // Formatted in UTC: the wall-clock time is already shifted by the local offset.
    icu::SimpleDateFormat format(pattern, chosen, status);
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("Etc/UTC"));
    format.setTimeZone(*utc);
    icu::UnicodeString text;
    format.format(wallClockMillis, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string formatShortDate(const DateTime& date, std::string_view locale)
{
    const icu::Locale chosen = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(chosen, status));
    icu::UnicodeString pattern = U_SUCCESS(status) ? patterns->getBestPattern("yMMMd", status) : "";
    if (U_FAILURE(status) || pattern.isEmpty()) {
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
    calendar.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate when = calendar.getTime(status);
    if (U_FAILURE(status)) {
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
    std::snprintf(time.data(), time.size(), "%02d:%02d", local.hour(), local.minute());
    return formatShortDate(local, locale) + " \u2022 " + time.data();
}

}  // namespace ferrolin
