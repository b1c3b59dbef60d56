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

// A format of the locale's best pattern for the skeleton (`fallback` when the locale gives
// none), in UTC; a failure to build it is left in `status`.
std::unique_ptr<icu::SimpleDateFormat> utcFormat(const icu::Locale& locale, const char* skeleton, const char* fallback,
                                                 UErrorCode& status)
{
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern = U_SUCCESS(status) ? patterns->getBestPattern(skeleton, status) : "";
    if (U_FAILURE(status) || pattern.isEmpty()) {
        pattern = fallback;
        status = U_ZERO_ERROR;
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    return format;
}

// The moment's local wall-clock time as milliseconds of a UTC clock, for formats in UTC.
double wallClockMillis(const DateTime& moment)
{
    const DateTime local = moment.toLocal();
    return static_cast<double>(local.millisecondsSinceEpoch()) + static_cast<double>(local.utcOffsetSeconds()) * 1000.0;
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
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
    const double wallClock = wallClockMillis(moment);
    const std::lock_guard lock(formatMutex());
    static std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formats;
    auto found = formats.find(locale);
    if (found == formats.end()) {
        found = formats.emplace(std::string(locale), makeDateTimeFormat(icuLocale(locale))).first;
    }
    icu::UnicodeString text;
    found->second->format(wallClock, text);
    return utf8(text);
}

std::string formatLocalDateTime(const DateTime& moment)
{
    return formatLocalDateTime(moment, formatLocale());
}

std::string formatLocalTime(const DateTime& moment, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::SimpleDateFormat> format = utcFormat(icuLocale(locale), "Hm", "HH:mm", status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) {
        format->format(wallClockMillis(moment), text);
    }
    return utf8(text);
}

std::string formatShortDate(const DateTime& date, std::string_view locale)
{
    const icu::Locale chosen = icuLocale(locale);
    // The calendar fields are formatted as they are: the date is placed at noon UTC and
    // formatted in UTC, so no zone can move it to another day.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::SimpleDateFormat> format = utcFormat(chosen, "yMMMd", "MMM d, y", status);
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("Etc/UTC"));
    icu::GregorianCalendar calendar(*utc, chosen, status);
    calendar.clear();
    calendar.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate when = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return date.toIso8601String().substr(0, 10);
    }
    icu::UnicodeString text;
    format->format(when, text);
    return utf8(text);
}

std::string formatShortDateTime(const DateTime& dateTime, std::string_view locale)
{
    const DateTime local = dateTime.toLocal();
    std::array<char, 8> time{};
    std::snprintf(time.data(), time.size(), "%02d:%02d", local.hour(), local.minute());
    return formatShortDate(local, locale) + " \u2022 " + time.data();
}

std::optional<std::string> regionDisplayName(std::string_view iso2, std::string_view locale)
{
    if (iso2.size() != 2) {
        return std::nullopt;
    }
    const std::string region(iso2);
    icu::UnicodeString name;
    icu::Locale("", region.c_str()).getDisplayCountry(icuLocale(locale), name);
    std::string text;
    name.toUTF8String(text);
    // ICU gives the code back when it has no name.
    if (text.empty() || text == region) {
        return std::nullopt;
    }
    return text;
}

}  // namespace ferrolin
