#include "foundation/locale_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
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

// The currencies Google Play takes only whole units of.
constexpr std::array<std::string_view, 29> kWholeUnitCurrencies{
    "BIF", "CLP", "DJF", "GNF", "JPY", "KMF", "KRW", "MGA", "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF",
    "XPF", "ISK", "TWD", "BOB", "CRC", "IDR", "IQD", "KZT", "LBP", "MMK", "NGN", "PKR", "TZS", "UZS",
};

struct MoneyFormatter {
    std::optional<icu::number::LocalizedNumberFormatter> number;
    // Without decimals, for a whole amount of a currency priced in whole units; none for others.
    std::optional<icu::number::LocalizedNumberFormatter> whole;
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
            if (pricesInWholeUnits(code)) {
                formatter.whole = formatter.number->precision(icu::number::Precision::integer());
            }
        }
    }
    if (!formatter.number) {
        formatter.number = plainShape(2, false).locale(chosen);
        formatter.prefix = code + " ";
    }
    formatter.isolateSymbol = chosen.isRightToLeft() != 0;
    return formatter;
}

// The marks of a locale's number format as the typed-number reader writes them: '.' and ','
// as they are (the Arabic decimal separator is '.', its thousands separator ','), '\'' for a
// blank or an apostrophe, which only ever groups; 0 for any other symbol.
struct NumberMarks {
    char decimal = '.';
    char group = ',';
};

char markOf(const icu::UnicodeString& symbol)
{
    if (symbol.length() != 1) {
        return 0;
    }
    switch (symbol.charAt(0)) {
    case u'.':
    case 0x066B:
        return '.';
    case u',':
    case 0x066C:
        return ',';
    case u' ':
    case u'\'':
    case 0x00A0:
    case 0x2009:
    case 0x2019:
    case 0x202F:
        return '\'';
    default:
        return 0;
    }
}

NumberMarks numberMarks(std::string_view locale)
{
    const std::lock_guard lock(formatMutex());
    static std::map<std::string, NumberMarks, std::less<>> known;
    if (const auto found = known.find(locale); found != known.end()) {
        return found->second;
    }
    NumberMarks marks;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icuLocale(locale), status);
    if (U_SUCCESS(status)) {
        marks.decimal = markOf(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        marks.group = markOf(symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }
    known.emplace(std::string(locale), marks);
    return marks;
}

// A typed number's characters as ASCII: digits of any script become 0-9, the Arabic decimal
// separator 'd' (it is nothing but the decimal mark), blanks inside the number, apostrophes and
// the Arabic thousands separator '\'' (they are nothing but grouping); bidirectional marks are
// dropped. None when the text holds anything else.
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
            ascii += 'd';
        } else if (c == ' ' || c == 0x00A0 || c == 0x2009 || c == 0x202F) {
            ascii += ' ';
        } else if (c == '\'' || c == 0x2019 || c == 0x066C) {
            ascii += '\'';
        } else if (c == 0x200E || c == 0x200F || c == 0x061C) {  // LRM, RLM, ALM
            continue;
        } else if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            ascii += static_cast<char>('0' + u_charDigitValue(c));
        } else {
            return std::nullopt;
        }
    }
    const std::size_t first = ascii.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    ascii = ascii.substr(first, ascii.find_last_not_of(' ') - first + 1);
    std::replace(ascii.begin(), ascii.end(), ' ', '\'');
    return ascii;
}

bool isDigitText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether digit runs split by a grouping mark are groups: of three after a first group of one
// to three digits, or of two between a first group of one or two and a last group of three, as
// India groups ("1,23,45,678").
bool isGrouping(const std::vector<std::size_t>& sizes)
{
    const std::size_t first = sizes.front();
    bool threes = first >= 1 && first <= 3;
    bool indian = first >= 1 && first <= 2 && sizes.back() == 3;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        threes = threes && sizes[i] == 3;
        indian = indian && (i + 1 == sizes.size() || sizes[i] == 2);
    }
    return threes || indian;
}

// The digits of an integral part whose grouping marks are all of one kind and group; none
// otherwise.
std::optional<std::string> ungrouped(std::string_view integral)
{
    char mark = 0;
    std::vector<std::size_t> sizes{0};
    std::string digits;
    for (const char c : integral) {
        if (c >= '0' && c <= '9') {
            digits += c;
            ++sizes.back();
        } else if (c == '.' || c == ',' || c == '\'') {
            if (mark != 0 && c != mark) {
                return std::nullopt;
            }
            mark = c;
            sizes.push_back(0);
        } else {
            return std::nullopt;
        }
    }
    if (sizes.size() > 1 && !isGrouping(sizes)) {
        return std::nullopt;
    }
    return digits;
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
    const bool whole = found->second.whole && moneyFractionDigits(amount, found->first.second) == 0;
    const icu::number::LocalizedNumberFormatter& number = whole ? *found->second.whole : *found->second.number;
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = number.formatDouble(amount, status);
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

int currencyFractionDigits(std::string_view code)
{
    const std::string iso = normalisedCurrencyCode(code);
    if (!isIsoCurrency(iso)) {
        return 2;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(iso);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(unicode.getTerminatedBuffer(), &status);
    return U_SUCCESS(status) ? static_cast<int>(digits) : 2;
}

bool pricesInWholeUnits(std::string_view code)
{
    const std::string iso = toUpperAscii(trim(code));
    return std::find(kWholeUnitCurrencies.begin(), kWholeUnitCurrencies.end(), iso) != kWholeUnitCurrencies.end();
}

int moneyFractionDigits(double amount, std::string_view code)
{
    const int digits = currencyFractionDigits(code);
    if (digits == 0 || !pricesInWholeUnits(code) || !std::isfinite(amount)) {
        return digits;
    }
    // Whole once rounded to the currency's decimals, as the amount would be shown with them.
    const double scale = std::pow(10.0, digits);
    const double minor = std::round(std::abs(amount) * scale);
    return std::fmod(minor, scale) == 0.0 ? 0 : digits;
}

std::optional<TypedNumber> readTypedNumber(std::string_view text, std::string_view locale, TypedNumberRules rules)
{
    const std::optional<std::string> ascii = asciiNumberText(trim(text));
    if (!ascii || ascii->empty()) {
        return std::nullopt;
    }
    const std::size_t signLength = ascii->front() == '+' || ascii->front() == '-' ? 1 : 0;
    const std::string sign = ascii->substr(0, signLength);
    const std::string body = ascii->substr(signLength);
    if (body.empty() || body.find_first_of("+-") != std::string::npos) {
        return std::nullopt;
    }
    const auto count = [&body](char c) { return std::count(body.begin(), body.end(), c); };
    const std::size_t lastMark = body.find_last_of(".,d");
    std::size_t point = std::string::npos;
    bool ambiguous = false;
    if (count('d') > 0) {
        // The Arabic decimal separator is the point; any other mark before it groups.
        if (count('d') > 1 || body[lastMark] != 'd') {
            return std::nullopt;
        }
        point = lastMark;
    } else if (count('.') > 0 && count(',') > 0) {
        // The last mark is the decimal point; the other kind groups the digits before it.
        if (count(body[lastMark]) != 1) {
            return std::nullopt;
        }
        point = lastMark;
    } else if (count('.') + count(',') == 1) {
        const std::string_view before = std::string_view(body).substr(0, lastMark);
        const std::string_view after = std::string_view(body).substr(lastMark + 1);
        // One group of one to three digits and one of three: either mark can group them.
        const bool canGroup = rules.grouping && !before.empty() && before.size() <= 3 && before.front() != '0'
            && isDigitText(before) && after.size() == 3 && isDigitText(after);
        const bool groups = canGroup && (body[lastMark] == numberMarks(locale).group || rules.wholeUnits);
        if (!groups) {
            point = lastMark;
        }
        // The other reading counts where the field would take it: in whole units only "1.000".
        ambiguous = canGroup && (!rules.wholeUnits || after == "000");
    }
    // Else one mark repeated or none: all marks group.
    const std::string integral = body.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : body.substr(point + 1);
    const std::optional<std::string> digits = ungrouped(integral);
    if (!digits || !isDigitText(fraction) || (digits->empty() && fraction.empty())) {
        return std::nullopt;
    }
    if (rules.wholeUnits && fraction.find_first_not_of('0') != std::string::npos) {
        return std::nullopt;
    }
    const std::optional<double> value
        = parseDouble(sign + (digits->empty() ? "0" : *digits) + (fraction.empty() ? "" : "." + fraction));
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return TypedNumber{.value = *value, .ambiguous = ambiguous};
}

std::optional<double> parseTypedNumber(std::string_view text, std::string_view locale)
{
    const std::optional<TypedNumber> typed = readTypedNumber(text, locale);
    return typed ? std::optional(typed->value) : std::nullopt;
}

std::optional<double> parseTypedNumber(std::string_view text)
{
    return parseTypedNumber(text, formatLocale());
}

std::optional<std::string> regionDisplayName(std::string_view iso2, std::string_view locale)
{
    if (iso2.size() != 2) {
        return std::nullopt;
    }
    // A list names the same few hundred regions over and over (a write's every territory, on
    // every entry of a page): each name is looked up once per locale.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::optional<std::string>> names;
    std::pair<std::string, std::string> key{std::string(locale), std::string(iso2)};
    const std::lock_guard lock(mutex);
    if (const auto known = names.find(key); known != names.end()) {
        return known->second;
    }
    icu::UnicodeString name;
    icu::Locale("", key.second.c_str()).getDisplayCountry(icuLocale(locale), name);
    std::string text;
    name.toUTF8String(text);
    // ICU gives the code back when it has no name.
    std::optional<std::string> found
        = text.empty() || text == key.second ? std::nullopt : std::optional<std::string>(std::move(text));
    names.emplace(std::move(key), found);
    return found;
}

}  // namespace ferrolin
