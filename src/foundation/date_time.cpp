/*
 * Implements DateTime as a signed count of microseconds since 1970-01-01 UTC plus a flag for UTC
 * or local time. UTC fields come from pure proleptic Gregorian arithmetic, and local fields from
 * mktime and localtime_r under the current TZ. The calendar getters recompute their fields from
 * the stored count on every call. Parsing runs IsoReader through the date, time and zone readers
 * into ParsedText, then turns it into an instant: with an offset through the UTC arithmetic,
 * without one through mktime. Results that would leave the 64-bit range throw or give none.
 */
#include "foundation/date_time.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    // Rounds toward negative infinity rather than zero: floorDiv(-1, 1000) is -1 where -1 / 1000
    // is 0, so an instant just before the epoch falls in the previous millisecond.
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::int64_t floorMod(std::int64_t value, std::int64_t divisor)
{
    // The result takes the divisor's sign: floorMod(-1, 7) is 6.
    return value - floorDiv(value, divisor) * divisor;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12); no time zone database
// is involved, so it holds for any year, before 1970 included.
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // Years are counted from March, so the leap day is the last day of the year, and January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Eras are 400-year cycles of 146097 days; subtracting 399 makes the division floor for
    // negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 gives the days before month m of a March-based year, where March is m 0.
    // For 1970-01-01 the year becomes 1969, m is 10 and dayOfYear is 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01, era 4 contributes 584388 and dayOfEra is 135080, together 719468, so the
    // epoch gives day 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

CivilDate civilFromDays(std::int64_t days)
{
    // Undoes the final offset of daysFromCivil, counting from the start of the March-based eras.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Inverts the leap-day count of daysFromCivil to find the year within the 400-year era.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // Months 1 and 2 belong to the next calendar year, which undoes the March start.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12, because kDays is indexed by month - 1.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// seconds * 10^6 + micros, or none when it leaves the 64-bit range.
std::optional<std::int64_t> secondsToMicros(std::int64_t seconds, std::int64_t micros)
{
    std::int64_t scaled = 0;
    std::int64_t total = 0;
    // These GCC and Clang builtins report overflow instead of wrapping, so an instant beyond the
    // 64-bit range gives none.
    if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &scaled) || __builtin_add_overflow(scaled, micros, &total)) {
        return std::nullopt;
    }
    return total;
}

// Calendar fields are normalised: month 13 is January of the next year, day 0 the last day of
// the previous month, and so on for every field.
std::optional<std::int64_t> utcMicrosFromFields(std::int64_t year, std::int64_t month, std::int64_t day,
                                                std::int64_t hour, std::int64_t minute, std::int64_t second,
                                                std::int64_t subsecondMicros)
{
    // Any integer month works: month 13 of 2024 gives 2025-01, and month 0 gives 2023-12.
    const std::int64_t normalisedYear = year + floorDiv(month - 1, 12);
    const int normalisedMonth = static_cast<int>(floorMod(month - 1, 12)) + 1;
    // day counts from the first of the month, so day 0 is the previous month's last day and day 32
    // runs into the next month.
    const std::int64_t days = daysFromCivil(normalisedYear, normalisedMonth, 1) + day - 1;
    // Hours, minutes and seconds add as plain offsets, so a negative second moves the instant
    // back; parse relies on this to subtract a zone offset.
    const std::int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return secondsToMicros(seconds, subsecondMicros);
}

// Local wall-clock fields to an instant, following TZ. An hour skipped or repeated by a
// daylight-saving change resolves the way mktime does.
std::optional<std::int64_t> localMicrosFromFields(int year, int month, int day, int hour, int minute, int second,
                                                  std::int64_t subsecondMicros)
{
    ::tzset();
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // -1 lets mktime decide from the TZ rules whether daylight saving applies to these fields.
    fields.tm_isdst = -1;
    errno = 0;
    const std::time_t seconds = std::mktime(&fields);
    // -1 is also a valid result, one second before the epoch, so it counts as failure only when
    // mktime set errno.
    if (seconds == static_cast<std::time_t>(-1) && errno != 0) {
        return std::nullopt;
    }
    return secondsToMicros(seconds, subsecondMicros);
}

// The defaults describe the epoch itself, 1970-01-01 00:00 UTC, a Thursday in the Monday-first
// numbering.
struct Fields {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int micros = 0;   // within the second
    int weekday = 4;  // 1 = Monday … 7 = Sunday
    int utcOffsetSeconds = 0;
};

Fields utcFields(std::int64_t micros)
{
    // Floor division keeps microsOfDay in 0..kMicrosPerDay - 1 before 1970: micros -1 gives day -1
    // at 23:59:59.999999.
    const std::int64_t days = floorDiv(micros, kMicrosPerDay);
    const std::int64_t microsOfDay = micros - days * kMicrosPerDay;
    const std::int64_t secondsOfDay = microsOfDay / kMicrosPerSecond;
    const CivilDate date = civilFromDays(days);
    Fields fields;
    fields.year = date.year;
    fields.month = date.month;
    fields.day = date.day;
    fields.hour = static_cast<int>(secondsOfDay / 3600);
    fields.minute = static_cast<int>(secondsOfDay / 60 % 60);
    fields.second = static_cast<int>(secondsOfDay % 60);
    fields.micros = static_cast<int>(microsOfDay % kMicrosPerSecond);
    // 1970-01-01 was a Thursday.
    fields.weekday = static_cast<int>(floorMod(days + 3, 7)) + 1;
    return fields;
}

Fields localFields(std::int64_t micros)
{
    // localtime_r does not re-read TZ on its own; tzset() makes a changed TZ take effect.
    ::tzset();
    // Seconds round down, matching the floorMod used for micros below, so micros -1 becomes second
    // -1 plus 999999 micros.
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(micros, kMicrosPerSecond));
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return utcFields(micros);  // beyond what the C library can express
    }
    Fields fields;
    fields.year = static_cast<std::int64_t>(local.tm_year) + 1900;
    fields.month = local.tm_mon + 1;
    fields.day = local.tm_mday;
    fields.hour = local.tm_hour;
    fields.minute = local.tm_min;
    fields.second = local.tm_sec;
    fields.micros = static_cast<int>(floorMod(micros, kMicrosPerSecond));
    // tm_wday counts Sunday as 0; it becomes 7 to match the Monday-first numbering of utcFields.
    fields.weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
    // tm_gmtoff gives the offset east of UTC in seconds, daylight saving included.
    fields.utcOffsetSeconds = static_cast<int>(local.tm_gmtoff);
    return fields;
}

Fields fieldsIn(std::int64_t micros, bool utc)
{
    return utc ? utcFields(micros) : localFields(micros);
}

// Reads ISO-8601 text from left to right; every reader gives false when the text does not fit.
class IsoReader {
public:
    explicit IsoReader(std::string_view text)
        : text_(text)
    { }

    [[nodiscard]] bool atEnd() const { return pos_ == text_.size(); }

    bool accept(char expected)
    {
        if (pos_ < text_.size() && text_[pos_] == expected) {
            ++pos_;
            return true;
        }
        return false;
    }

    [[nodiscard]] char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    bool digits(std::size_t count, std::int64_t& value)
    {
        // Checks that enough characters remain before reading, so a short text fails instead of
        // reading past its end.
        if (text_.size() - pos_ < count) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            // A non-digit fails the whole group; the partial value is then discarded with the
            // false result.
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return true;
    }

    // One or more digits; the first six give microseconds, any further digits are dropped.
    bool fraction(std::int64_t& micros)
    {
        micros = 0;
        std::size_t count = 0;
        // Example: ".5" gives 500000, and ".1234567" gives 123456, with the seventh digit dropped
        // unrounded.
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            if (count < 6) {
                micros = micros * 10 + (peek() - '0');
            }
            ++count;
            ++pos_;
        }
        for (std::size_t i = count; i < 6; ++i) {
            micros *= 10;
        }
        return count > 0;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct ParsedText {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t micros = 0;
    std::optional<std::int64_t> offsetSeconds;  // none: local time
};

bool readDate(IsoReader& reader, ParsedText& parsed)
{
    // A sign means an expanded year of exactly six digits, as in "+010000-01-01" or
    // "-000001-01-01".
    if (reader.peek() == '+' || reader.peek() == '-') {
        // Expanded years, as the writer gives them outside 0000..9999.
        const bool negative = reader.peek() == '-';
        // accept(peek()) consumes the sign just tested.
        reader.accept(reader.peek());
        if (!reader.digits(6, parsed.year)) {
            return false;
        }
        parsed.year = negative ? -parsed.year : parsed.year;
    } else if (!reader.digits(4, parsed.year)) {
        return false;
    }
    // The day is checked against the month's length, so 2023-02-29 fails while 2024-02-29 passes.
    return reader.accept('-') && reader.digits(2, parsed.month) && reader.accept('-') && reader.digits(2, parsed.day)
        && parsed.month >= 1 && parsed.month <= 12 && parsed.day >= 1
        && parsed.day <= daysInMonth(parsed.year, static_cast<int>(parsed.month));
}

bool readTime(IsoReader& reader, ParsedText& parsed)
{
    if (!reader.digits(2, parsed.hour) || !reader.accept(':') || !reader.digits(2, parsed.minute)) {
        return false;
    }
    // Seconds are optional, and a fraction may only follow seconds.
    if (reader.accept(':')) {
        if (!reader.digits(2, parsed.second)) {
            return false;
        }
        if (reader.accept('.') && !reader.fraction(parsed.micros)) {
            return false;
        }
    }
    // A leap second 60 is refused.
    return parsed.hour <= 23 && parsed.minute <= 59 && parsed.second <= 59;
}

// "Z", or ±HH, ±HH:MM, ±HHMM; nothing at all leaves the offset empty (local time).
bool readZone(IsoReader& reader, ParsedText& parsed)
{
    if (reader.atEnd()) {
        return true;
    }
    if (reader.accept('Z') || reader.accept('z')) {
        parsed.offsetSeconds = 0;
        return true;
    }
    const char sign = reader.peek();
    if (!reader.accept('+') && !reader.accept('-')) {
        return false;
    }
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    if (!reader.digits(2, hours)) {
        return false;
    }
    // Whatever follows the hours is read as minutes with an optional colon. So "+0530" and
    // "+05:30" both give 19800 seconds, while "+05" alone gives 18000.
    if (!reader.atEnd()) {
        reader.accept(':');
        if (!reader.digits(2, minutes)) {
            return false;
        }
    }
    if (hours > 23 || minutes > 59) {
        return false;
    }
    const std::int64_t offset = hours * 3600 + minutes * 60;
    parsed.offsetSeconds = sign == '-' ? -offset : offset;
    return true;
}

std::optional<ParsedText> readIsoText(std::string_view text)
{
    IsoReader reader(text);
    ParsedText parsed;
    if (!readDate(reader, parsed)) {
        return std::nullopt;
    }
    // A date alone is accepted; it gives midnight local time, since the offset stays empty.
    if (!reader.atEnd()) {
        // Either "T" or a space may separate the date from the time.
        if (!(reader.accept('T') || reader.accept(' ')) || !readTime(reader, parsed) || !readZone(reader, parsed)) {
            return std::nullopt;
        }
    }
    // Characters left after the zone make the whole text invalid.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc)
{
    return {micros, isUtc};
}

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc)
{
    return {millis * 1000, isUtc};
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond, int microsecond)
{
    // Millisecond and microsecond merge into one sub-second count, and every field is normalised,
    // so month 13 or second -1 is valid input.
    const auto micros = utcMicrosFromFields(year, month, day, hour, minute, second,
                                            static_cast<std::int64_t>(millisecond) * 1000 + microsecond);
    if (!micros) {
        throw ArgumentError("Date-time fields are out of range");
    }
    return {*micros, true};
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond)
{
    // These fields go through mktime, so its handling of out-of-range fields applies here.
    const auto micros = localMicrosFromFields(year, month, day, hour, minute, second,
                                              static_cast<std::int64_t>(millisecond) * 1000 + microsecond);
    if (!micros) {
        throw ArgumentError("Date-time fields are out of range");
    }
    return {*micros, false};
}

DateTime DateTime::nowUtc()
{
    // system_clock counts from the Unix epoch; the cast truncates it to whole microseconds.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return {now.time_since_epoch().count(), true};
}

std::optional<DateTime> DateTime::parse(std::string_view text)
{
    const auto parsed = readIsoText(text);
    if (!parsed) {
        return std::nullopt;
    }
    if (parsed->offsetSeconds) {
        const auto micros = utcMicrosFromFields(parsed->year, parsed->month, parsed->day, parsed->hour, parsed->minute,
                                                parsed->second - *parsed->offsetSeconds, parsed->micros);
        // The result is a UTC value whatever offset was written, so the offset itself is not kept.
        return micros ? std::optional<DateTime>(DateTime(*micros, true)) : std::nullopt;
    }
    // Without a zone the text is local time under the current TZ. The int casts hold because the
    // readers bound every field, the year to six digits.
    const auto micros
        = localMicrosFromFields(static_cast<int>(parsed->year), static_cast<int>(parsed->month),
                                static_cast<int>(parsed->day), static_cast<int>(parsed->hour),
                                static_cast<int>(parsed->minute), static_cast<int>(parsed->second), parsed->micros);
    return micros ? std::optional<DateTime>(DateTime(*micros, false)) : std::nullopt;
}

std::int64_t DateTime::millisecondsSinceEpoch() const
{
    // Floor division keeps this consistent with millisecond() for instants before 1970.
    return floorDiv(micros_, 1000);
}

DateTime DateTime::addSeconds(std::int64_t seconds) const
{
    std::int64_t micros = 0;
    std::int64_t total = 0;
    // Overflow in either the scaling or the sum throws instead of wrapping.
    if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &micros) || __builtin_add_overflow(micros_, micros, &total)) {
        throw ArgumentError("Adding " + std::to_string(seconds) + " seconds leaves the range of a date-time");
    }
    // The result keeps this value's UTC or local flag.
    return {total, utc_};
}

std::string DateTime::toIso8601String() const
{
    const Fields f = fieldsIn(micros_, utc_);
    char year[32];
    // Years outside 0000..9999 take a sign and six digits, the form readDate reads back.
    if (f.year >= 0 && f.year <= 9999) {
        std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(f.year));
    } else {
        std::snprintf(year, sizeof year, "%c%06lld", f.year < 0 ? '-' : '+',
                      static_cast<long long>(f.year < 0 ? -f.year : f.year));
    }
    char text[64];
    // Milliseconds are always written, and microseconds only when the value is not a whole
    // millisecond: ".123" or ".123456".
    int length = std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%03d", year, f.month, f.day, f.hour,
                               f.minute, f.second, f.micros / 1000);
    if (f.micros % 1000 != 0) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%03d", f.micros % 1000);
    }
    std::string result(text, static_cast<std::size_t>(length));
    // A local value gets no offset suffix, so parsing its text reads it as local time again.
    if (utc_) {
        result += 'Z';
    }
    return result;
}

int DateTime::year() const
{
    return static_cast<int>(fieldsIn(micros_, utc_).year);
}

int DateTime::month() const
{
    return fieldsIn(micros_, utc_).month;
}

int DateTime::day() const
{
    return fieldsIn(micros_, utc_).day;
}

int DateTime::hour() const
{
    return fieldsIn(micros_, utc_).hour;
}

int DateTime::minute() const
{
    return fieldsIn(micros_, utc_).minute;
}

int DateTime::second() const
{
    return fieldsIn(micros_, utc_).second;
}

int DateTime::millisecond() const
{
    // floorMod gives 0..999999 even before 1970; these sub-second fields need no calendar, so
    // fieldsIn is skipped.
    return static_cast<int>(floorMod(micros_, kMicrosPerSecond) / 1000);
}

int DateTime::microsecond() const
{
    return static_cast<int>(floorMod(micros_, 1000));
}

int DateTime::weekday() const
{
    return fieldsIn(micros_, utc_).weekday;
}

int DateTime::utcOffsetSeconds() const
{
    // The offset in force at this instant, so it can differ across a daylight-saving change.
    return utc_ ? 0 : localFields(micros_).utcOffsetSeconds;
}

std::string toUtcIsoString(const DateTime& time)
{
    return time.toUtc().toIso8601String();
}

std::optional<std::string> toUtcIsoString(const std::optional<DateTime>& time)
{
    // An empty optional gives an empty optional, not text.
    return time ? std::optional<std::string>(toUtcIsoString(*time)) : std::nullopt;
}

}  // namespace ferrolin
