/*
 * Checks and converts the numbers typed into price and factor fields. The checks read the text
 * with readTypedNumber in the format locale and turn each failure into a UserText key with its
 * arguments, testing in order: whether it reads at all, the rule's sign, then the bound's lowest
 * and highest. numberEntryInLocale works differently: it rereads the typed text digit by digit to
 * learn how many decimals the user typed. It then writes the same digits with the target locale's
 * decimal mark, or formats the value anew when the user grouped the digits.
 */
#include "logic/number_entry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {

namespace {

// Sample values for the not-a-number sentences, written by formatNumber with 0 and 2 decimals.
constexpr double kWholeExample = 1200.0;
constexpr double kDecimalExample = 9.99;

// The check and the read-as hint both parse here, so they agree on the locale and on whether a
// decimal part is refused.
std::optional<TypedNumber> readEntry(std::string_view text, bool wholeUnits)
{
    return readTypedNumber(text, formatLocale(), {.wholeUnits = wholeUnits});
}

// The digits of a typed number, 0-9 of any of the scripts a field takes (ASCII, Arabic-Indic and
// Eastern Arabic-Indic), and how many other characters (marks, blanks) stand among them.
struct TypedDigits {
    std::string digits;
    int marks = 0;
};

// Walks the trimmed text as UTF-8, stepping by the length its lead byte gives, so a multi-byte
// character counts as one mark. Signs are skipped uncounted, so "-1.5" gives digits "15" and one
// mark.
TypedDigits typedDigits(std::string_view text)
{
    TypedDigits result;
    const std::string trimmed = trim(text);
    for (std::size_t at = 0; at < trimmed.size();) {
        const auto lead = static_cast<unsigned char>(trimmed[at]);
        // A lead byte below 0x80 is one byte, below 0xE0 starts two, below 0xF0 three, and any
        // other starts four.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= '0' && lead <= '9') {
            result.digits += static_cast<char>(lead);
        } else if (length == 2 && at + 1 < trimmed.size()) {
            // U+0660 … U+0669 (D9 A0 … D9 A9) and U+06F0 … U+06F9 (DB B0 … DB B9).
            const auto second = static_cast<unsigned char>(trimmed[at + 1]);
            if (lead == 0xD9 && second >= 0xA0 && second <= 0xA9) {
                // The second byte's offset from the start of its range is the digit, so D9 A3
                // gives '3'.
                result.digits += static_cast<char>('0' + (second - 0xA0));
            } else if (lead == 0xDB && second >= 0xB0 && second <= 0xB9) {
                result.digits += static_cast<char>('0' + (second - 0xB0));
            } else {
                ++result.marks;
            }
        } else if (lead != '-' && lead != '+' && !(length == 3 && trimmed.compare(at, 3, "\xE2\x88\x92") == 0)) {
            ++result.marks;
        }
        at += length;
    }
    return result;
}

// The locale's decimal mark, as formatNumber writes it.
std::string decimalMark(std::string_view locale)
{
    // Formats 1.5 with one decimal and keeps whatever stands between the '1' and the last '5', so
    // a mark of several bytes stays whole. "1,5" gives ","; with neither digit found it falls back
    // to ".".
    const std::string sample = formatNumber(1.5, 1, locale);
    const std::size_t one = sample.find('1');
    const std::size_t five = sample.rfind('5');
    return one != std::string::npos && five != std::string::npos && five > one + 1
        ? sample.substr(one + 1, five - one - 1)
        : std::string(".");
}

}  // namespace

// Starts from the factor's sentence and replaces it for the three price fields. A plain highest is
// shown with no decimals, and a highest with a currency goes through shownMoney.
UserText numberAboveBoundText(const NumberEntryBound& bound)
{
    const char* key = "common.number_entry.factor_too_high";
    switch (bound.field) {
    case NumberEntryField::usBasePrice:
        key = "common.number_entry.us_base_price_too_high";
        break;
    case NumberEntryField::minimumPrice:
        key = "common.number_entry.minimum_price_too_high";
        break;
    case NumberEntryField::newPrice:
        key = "common.number_entry.new_price_too_high";
        break;
    case NumberEntryField::factor:
        break;
    }
    const std::string highest
        = bound.currencyCode.empty() ? formatNumber(bound.highest, 0) : shownMoney(bound.highest, bound.currencyCode);
    return UserText{.key = key, .args = {{"highest", highest}}};
}

UserText numberBelowBoundText(const NumberEntryBound& bound)
{
    // Only prices have a lowest above 0: a factor or a minimum is bounded by its rule.
    const char* key = bound.field == NumberEntryField::usBasePrice ? "common.number_entry.us_base_price_too_low"
                                                                   : "common.number_entry.new_price_too_low";
    // A plain lowest keeps two decimals here, unlike the highest, so a value such as 0.29 shows
    // whole.
    const std::string lowest
        = bound.currencyCode.empty() ? formatNumber(bound.lowest, 2) : formatMoney(bound.lowest, bound.currencyCode);
    return UserText{.key = key, .args = {{"lowest", lowest}}};
}

std::optional<UserText> numberEntryProblem(std::string_view text, NumberEntryRule rule, bool wholeUnits,
                                           const std::optional<NumberEntryBound>& bound)
{
    // Blank text means "no value" only under the optional rule; under aboveZero it goes on to be
    // read like any other text.
    if (rule == NumberEntryRule::blankOrZeroOrMore && trim(text).empty()) {
        return std::nullopt;
    }
    const std::optional<TypedNumber> value = readEntry(text, wholeUnits);
    if (!value) {
        // A text refused as whole units but read once decimals are allowed has a decimal part the
        // currency lacks, so it gets the whole-units sentence instead of not-a-number.
        if (wholeUnits && readEntry(text, false)) {
            return UserText{.key = "common.number_entry.whole_units",
                            .args = {{"example", formatNumber(kWholeExample, 0)}}};
        }
        const std::string example = wholeUnits ? formatNumber(kWholeExample, 0) : formatNumber(kDecimalExample, 2);
        return UserText{.key = "common.number_entry.not_a_number", .args = {{"example", example}}};
    }
    // aboveZero refuses 0 itself, while blankOrZeroOrMore refuses only negatives; both use the
    // above_zero sentence.
    const bool allowed = rule == NumberEntryRule::aboveZero ? value->value > 0.0 : value->value >= 0.0;
    if (!allowed) {
        return UserText{.key = "common.number_entry.above_zero", .args = {}};
    }
    // The lowest is checked before the highest. A lowest of 0 never fires here, because the rule
    // has already refused everything below 0.
    if (bound && value->value < bound->lowest) {
        return numberBelowBoundText(*bound);
    }
    if (bound && value->value > bound->highest) {
        return numberAboveBoundText(*bound);
    }
    return std::nullopt;
}

std::optional<UserText> numberEntryReading(std::string_view text, std::string_view currencyCode, bool wholeUnits)
{
    const std::optional<TypedNumber> value = readEntry(text, wholeUnits);
    if (!value || !value->ambiguous) {
        return std::nullopt;
    }
    return UserText{.key = "common.number_entry.read_as", .args = {{"value", shownMoney(value->value, currencyCode)}}};
}

std::string numberEntryInLocale(std::string_view text, std::string_view fromLocale, std::string_view toLocale)
{
    // Reads with readTypedNumber's default options. Unreadable text, and a call whose two locales
    // are equal, return the text unchanged.
    const std::optional<TypedNumber> read = readTypedNumber(text, fromLocale);
    if (!read || fromLocale == toLocale) {
        return std::string(text);
    }
    const double value = read->value;
    const TypedDigits typed = typedDigits(text);
    const std::size_t count = typed.digits.size();
    // How many of the typed digits are decimals: where a point among them gives the value read.
    // Zero reads so at every place: its decimals are those after the last mark, if any.
    std::size_t decimals = 0;
    if (value == 0.0) {
        const std::string trimmed = trim(text);
        // "0,00" has its last non-digit at ',', so it keeps 2 decimals; in "-0" that character is
        // the sign, so it keeps 0.
        const std::size_t mark = trimmed.find_last_not_of("0123456789");
        decimals = mark == std::string::npos || trimmed[mark] == '-' || trimmed[mark] == '+'
            ? 0
            : typedDigits(trimmed.substr(mark + 1)).digits.size();
    } else {
        // Tries each split of the typed digits, from no decimals up, and takes the first whose
        // value matches the value read within a relative 1e-9. Digits "123450" read as 1234.5
        // match at 2 places ("1234.50"), which keeps the typed zero. When no split matches,
        // decimals stay 0.
        for (std::size_t places = 0; places <= count; ++places) {
            // The zeros added at both ends keep each side non-empty when the split falls at an
            // end: 0 places of "15" parses "015.0".
            const std::optional<double> candidate = parseDouble("0" + typed.digits.substr(0, count - places) + "."
                                                                + typed.digits.substr(count - places) + "0");
            if (candidate && std::abs(*candidate - std::abs(value)) <= 1e-9 * std::max(1.0, std::abs(value))) {
                decimals = places;
                break;
            }
        }
    }
    // More marks than the decimal one: the user grouped the digits, as the locale groups them.
    if (typed.marks > (decimals > 0 ? 1 : 0)) {
        // Grouped text is formatted anew with the decimals found: "1,234.50" has 2 marks and 2
        // decimals, and 2 > 1, so it goes through formatNumber in the target locale.
        return formatNumber(value, static_cast<int>(decimals), toLocale);
    }
    // Otherwise the typed digits are kept as they are and only the mark changes. "4.90" gives
    // digits "490" and 2 decimals, so it becomes "4", then the target locale's mark, then "90".
    std::string result = value < 0.0 ? "-" : "";
    // A typed ".5" reads "0,5": a number starts with a digit.
    result += decimals == count ? std::string("0") : typed.digits.substr(0, count - decimals);
    if (decimals > 0) {
        result += decimalMark(toLocale) + typed.digits.substr(count - decimals);
    }
    return result;
}

}  // namespace ferrolin
