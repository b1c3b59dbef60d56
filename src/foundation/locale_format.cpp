#include "foundation/locale_format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/ucurr.h>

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

// The locale of a tag with the two choices every formatter here shares: Western digits and the
// Gregorian calendar, whatever the locale's own default (ar-SA: Arabic-Indic digits and the
// Hijri calendar; th-TH: Buddhist years).
icu::Locale icuLocale(std::string_view tag)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale
        = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    if (U_FAILURE(status) || locale.isBogus() || tag.empty()) {
        locale = icu::Locale("en", "US");
    }
    status = U_ZERO_ERROR;
    locale.setKeywordValue("numbers", "latn", status);
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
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

std::string utf8(const icu::number::FormattedNumber& number)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = number.toString(status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

// Number formatters of one locale and one shape, kept for the process: the shape's key names
// the locale and everything else that was set.
const icu::number::LocalizedNumberFormatter&
numberFormatter(const std::string& key, std::string_view locale,
                icu::number::UnlocalizedNumberFormatter (*shape)(int digits, bool showPlus), int digits, bool showPlus)
{
    const std::lock_guard lock(formatMutex());
    static std::map<std::string, icu::number::LocalizedNumberFormatter, std::less<>> formatters;
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        found = formatters.emplace(key, shape(digits, showPlus).locale(icuLocale(locale))).first;
    }
    return found->second;
}

icu::number::UnlocalizedNumberFormatter plainShape(int digits, bool /*showPlus*/)
{
    return icu::number::NumberFormatter::with()
        .precision(icu::number::Precision::fixedFraction(digits))
        .roundingMode(UNUM_ROUND_HALFUP);
}

icu::number::UnlocalizedNumberFormatter percentShape(int digits, bool showPlus)
{
    return icu::number::NumberFormatter::with()
        .unit(icu::MeasureUnit::getPercent())
        .precision(icu::number::Precision::fixedFraction(digits))
        .roundingMode(UNUM_ROUND_HALFUP)
        .sign(showPlus ? UNUM_SIGN_EXCEPT_ZERO : UNUM_SIGN_AUTO);
}

std::string shapeKey(std::string_view kind, std::string_view locale, int digits, bool showPlus)
{
    return std::string(kind) + "|" + std::string(locale) + "|" + std::to_string(digits) + (showPlus ? "+" : "");
}

int clampedDigits(int digits)
{
    // ICU takes at most 999 fraction digits; what a screen shows needs far fewer.
    return digits < 0 ? 0 : std::min(digits, 20);
}

struct MoneyFormatter {
    std::optional<icu::number::LocalizedNumberFormatter> number;
    // Stands in for the symbol of a code that ICU does not know as a currency.
    std::string prefix;
    // Right-to-left locales: the symbol is isolated left to right, or the "$" of "US$" would move
    // to the far side of the Arabic text ("$US 1.99").
    bool isolateSymbol = false;
};

std::map<std::pair<std::string, std::string>, MoneyFormatter>& moneyFormatters()
{
    static std::map<std::pair<std::string, std::string>, MoneyFormatter> formatters;
    return formatters;
}

std::string normalisedCurrencyCode(std::string_view code)
{
    const std::string trimmed = trim(code);
    return trimmed.empty() ? std::string("USD") : toUpperAscii(trimmed);
}

bool isIsoCurrency(const std::string& code)
{
    if (code.size() != 3) {
        return false;
    }
    for (const char c : code) {
        if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
    UErrorCode status = U_ZERO_ERROR;
    return ucurr_isAvailable(iso.getTerminatedBuffer(), U_DATE_MIN, U_DATE_MAX, &status) && U_SUCCESS(status);
}

MoneyFormatter makeMoneyFormatter(const std::string& locale, const std::string& code)
{
    MoneyFormatter formatter;
    const icu::Locale chosen = icuLocale(locale);
    if (isIsoCurrency(code)) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::CurrencyUnit unit(icu::UnicodeString::fromUTF8(code).getTerminatedBuffer(), status);
        if (U_SUCCESS(status)) {
            // Money is rounded as people round it, halves away from zero, not to the even
            // neighbour.
            formatter.number
                = icu::number::NumberFormatter::withLocale(chosen).unit(unit).roundingMode(UNUM_ROUND_HALFUP);
        }
    }
    if (!formatter.number) {
        formatter.number = plainShape(2, false).locale(chosen);
        formatter.prefix = code + " ";
    }
    formatter.isolateSymbol = chosen.isRightToLeft() != 0;
    return formatter;
}

// A typed number's characters as ASCII: digits of any script become 0-9, the Arabic decimal
// and thousands separators "." and ",", the grouping blanks and apostrophes "'"; none when the
// text holds anything else.
std::optional<std::string> asciiNumberText(std::string_view text)
{
    const icu::UnicodeString typed
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string ascii;
    for (int32_t at = 0; at < typed.length();) {
        const UChar32 c = typed.char32At(at);
        at += U16_LENGTH(c);
        if (c == '+' || c == '-' || c == '.' || c == ',' || (c >= '0' && c <= '9')) {
            ascii += static_cast<char>(c);
        } else if (c == 0x2212) {  // minus sign
            ascii += '-';
        } else if (c == 0x066B) {  // Arabic decimal separator
            ascii += '.';
        } else if (c == 0x066C) {  // Arabic thousands separator
            ascii += ',';
        } else if (c == 0x00A0 || c == 0x202F || c == '\'' || c == 0x2019) {
            ascii += '\'';
        } else if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            ascii += static_cast<char>('0' + u_charDigitValue(c));
        } else {
            return std::nullopt;
        }
    }
    return ascii;
}

// Whether every separator in `digits` (an integral part) splits groups of three after a first
// group of one to three digits.
bool isGroupedByThree(std::string_view digits, char separator)
{
    std::size_t group = 0;
    bool first = true;
    for (const char c : digits) {
        if (c == separator) {
            if (group == 0 || group > 3 || (!first && group != 3)) {
                return false;
            }
            first = false;
            group = 0;
        } else {
            ++group;
        }
    }
    return first || group == 3;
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
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::SimpleDateFormat> format
            = utcFormat(icuLocale(locale), "yMMMdHm", "MMM d, y, HH:mm", status);
        if (U_FAILURE(status)) {
            throw StateError("The date and time format of the locale could not be built.");
        }
        found = formats.emplace(std::string(locale), std::move(format)).first;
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
    return formatLocalDateTime(dateTime, locale);
}

std::string formatNumber(double value, int fractionDigits, std::string_view locale)
{
    if (!std::isfinite(value)) {
        return fixedNumberText(value, 0);
    }
    const int digits = clampedDigits(fractionDigits);
    const icu::number::LocalizedNumberFormatter& formatter
        = numberFormatter(shapeKey("number", locale, digits, false), locale, &plainShape, digits, false);
    UErrorCode status = U_ZERO_ERROR;
    return utf8(formatter.formatDouble(value, status));
}

std::string formatNumber(double value, int fractionDigits)
{
    return formatNumber(value, fractionDigits, formatLocale());
}

std::string formatCount(long long count, std::string_view locale)
{
    const icu::number::LocalizedNumberFormatter& formatter
        = numberFormatter(shapeKey("number", locale, 0, false), locale, &plainShape, 0, false);
    UErrorCode status = U_ZERO_ERROR;
    return utf8(formatter.formatInt(static_cast<int64_t>(count), status));
}

std::string formatCount(long long count)
{
    return formatCount(count, formatLocale());
}

std::string formatPercent(double percent, int fractionDigits, bool showPlus, std::string_view locale)
{
    if (!std::isfinite(percent)) {
        return fixedNumberText(percent, 0);
    }
    const int digits = clampedDigits(fractionDigits);
    const icu::number::LocalizedNumberFormatter& formatter
        = numberFormatter(shapeKey("percent", locale, digits, showPlus), locale, &percentShape, digits, showPlus);
    UErrorCode status = U_ZERO_ERROR;
    return utf8(formatter.formatDouble(percent, status));
}

std::string formatPercent(double percent, int fractionDigits, bool showPlus)
{
    return formatPercent(percent, fractionDigits, showPlus, formatLocale());
}

std::string formatMoney(double amount, std::string_view code, std::string_view locale)
{
    if (!std::isfinite(amount)) {
        return fixedNumberText(amount, 0);
    }
    std::pair<std::string, std::string> key{std::string(locale), normalisedCurrencyCode(code)};
    const std::lock_guard lock(formatMutex());
    auto found = moneyFormatters().find(key);
    if (found == moneyFormatters().end()) {
        MoneyFormatter formatter = makeMoneyFormatter(key.first, key.second);
        found = moneyFormatters().emplace(std::move(key), std::move(formatter)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = found->second.number->formatDouble(amount, status);
    if (!found->second.isolateSymbol) {
        return found->second.prefix + utf8(formatted);
    }
    icu::UnicodeString text = formatted.toString(status);
    icu::ConstrainedFieldPosition symbol;
    symbol.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_CURRENCY_FIELD);
    if (formatted.nextPosition(symbol, status) && U_SUCCESS(status)) {
        text.insert(symbol.getLimit(), static_cast<UChar>(0x2069));  // POP DIRECTIONAL ISOLATE
        text.insert(symbol.getStart(), static_cast<UChar>(0x2066));  // LEFT-TO-RIGHT ISOLATE
    }
    return found->second.prefix + (U_SUCCESS(status) ? utf8(text) : std::string());
}

std::string formatMoney(double amount, std::string_view code)
{
    return formatMoney(amount, code, formatLocale());
}

std::size_t moneyFormatterCount()
{
    const std::lock_guard lock(formatMutex());
    return moneyFormatters().size();
}

std::optional<double> parseTypedNumber(std::string_view text)
{
    std::optional<std::string> ascii = asciiNumberText(trim(text));
    if (!ascii || ascii->empty()) {
        return std::nullopt;
    }
    std::string number = *ascii;
    const std::size_t signLength = number.front() == '+' || number.front() == '-' ? 1 : 0;
    const std::string sign = number.substr(0, signLength);
    std::string body = number.substr(signLength);
    if (body.find_first_of("+-") != std::string::npos) {
        return std::nullopt;
    }
    // Blanks and apostrophes only ever group.
    const std::size_t lastMark = body.find_last_of(".,");
    const std::string integral = body.substr(0, lastMark == std::string::npos ? body.size() : lastMark);
    if (lastMark != std::string::npos && body.find('\'', lastMark) != std::string::npos) {
        return std::nullopt;  // no grouping after the decimal point
    }
    std::string plain;
    const bool hasDot = body.find('.') != std::string::npos;
    const bool hasComma = body.find(',') != std::string::npos;
    if (hasDot && hasComma) {
        // The last mark is the decimal point; the other kind groups the digits before it.
        const char point = body[lastMark];
        const char group = point == '.' ? ',' : '.';
        if (integral.find(point) != std::string::npos || !isGroupedByThree(integral, group)) {
            return std::nullopt;
        }
        for (const char c : integral) {
            if (c != group && c != '\'') {
                plain += c;
            }
        }
        plain += '.' + body.substr(lastMark + 1);
    } else if (hasDot || hasComma) {
        const char mark = hasDot ? '.' : ',';
        const bool repeated = integral.find(mark) != std::string::npos;
        if (repeated) {
            // "1.234.567": the mark groups, and then there is no decimal point.
            if (!isGroupedByThree(body, mark)) {
                return std::nullopt;
            }
            for (const char c : body) {
                if (c != mark && c != '\'') {
                    plain += c;
                }
            }
        } else {
            for (const char c : integral) {
                if (c != '\'') {
                    plain += c;
                }
            }
            plain += '.' + body.substr(lastMark + 1);
        }
    } else {
        for (const char c : body) {
            if (c != '\'') {
                plain += c;
            }
        }
    }
    if (plain.empty() || plain == "." || plain.find('\'') != std::string::npos) {
        return std::nullopt;
    }
    return parseDouble(sign + plain);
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
