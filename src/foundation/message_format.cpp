/*
 * Wraps ICU to read and format message-syntax texts, join names into locale-correct lists and
 * answer locale questions. read() walks the MessagePattern parts once, collecting every argument
 * name, the names ICU reads as numbers, and the selectors of each plural. formatMessage uses that
 * result to pass only arguments the text names, turning numeric ones from text into integers or
 * doubles. List formatting caches one ICU ListFormatter per tag in a static map guarded by
 * listMutex. In right-to-left locales it isolates items not written right to left, and it falls
 * back to comma joining when ICU gives no formatter or fails.
 */
#include "foundation/message_format.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/bidi_text.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

#include <unicode/fmtable.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/messagepattern.h>
#include <unicode/msgfmt.h>
#include <unicode/parseerr.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace ferrolin {
namespace {

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The locale with Western digits, as every number the application writes (see locale_format.h):
// "#" in an Arabic plural form reads "3", not "٣", like the prices beside it.
icu::Locale icuLocale(std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result
        = icu::Locale::forLanguageTag(icu::StringPiece(locale.data(), static_cast<int32_t>(locale.size())), status);
    // Any tag ICU cannot parse becomes a FormatError, the one error type this file throws for bad
    // input.
    if (U_FAILURE(status) || result.isBogus()) {
        throw FormatError("Unknown locale \"" + std::string(locale) + "\"");
    }
    status = U_ZERO_ERROR;
    result.setKeywordValue("numbers", "latn", status);
    return result;
}

[[noreturn]] void throwMalformed(UErrorCode status, const UParseError& where)
{
    // The pattern was converted to UTF-16 before parsing, so the offset counts UTF-16 code units,
    // not UTF-8 bytes of the caller's text.
    throw FormatError("Malformed message (" + std::string(u_errorName(status)) + " at offset "
                      + std::to_string(where.offset) + ")");
}

bool isNameStart(char c)
{
    // ASCII letters and underscore only, so hasTypedArgument does not count a numbered argument
    // such as "{0, number}".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Arguments whose value ICU reads as a number: those that choose a plural form or are
// formatted as numbers.
bool takesNumber(const icu::MessagePattern& pattern, const icu::MessagePattern::Part& start, int32_t index)
{
    switch (start.getArgType()) {
    case UMSGPAT_ARG_TYPE_PLURAL:
    case UMSGPAT_ARG_TYPE_SELECTORDINAL:
    case UMSGPAT_ARG_TYPE_CHOICE:
        return true;
    case UMSGPAT_ARG_TYPE_SIMPLE: {
        // ARG_START, ARG_NAME, ARG_TYPE.
        const icu::MessagePattern::Part& type = pattern.getPart(index + 2);
        // Only the type is compared, so "{n, number, integer}" also counts; a "date" or "time"
        // argument receives the raw text.
        return type.getType() == UMSGPAT_PART_TYPE_ARG_TYPE
            && pattern.getSubstring(type) == icu::UnicodeString(u"number");
    }
    default:
        return false;
    }
}

// shape goes out through readMessage; numeric is kept for formatMessage to know which values to
// convert.
struct ReadPattern {
    MessageShape shape;
    std::set<std::string> numeric;
};

ReadPattern read(std::string_view text)
{
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessagePattern pattern(unicode(text), &where, status);
    if (U_FAILURE(status)) {
        throwMalformed(status, where);
    }
    ReadPattern result;
    // The plural arguments that are open around the current part; a selector belongs to the
    // innermost, the others' selectors sit inside their own nested messages.
    std::vector<std::optional<std::size_t>> open;
    // Example: in "{n, plural, one {{k, select, a {x} other {y}}} other {z}}" the select's
    // selectors "a" and "other" fall on its nullopt entry, and only the plural's own "one" and
    // "other" land on n.
    for (int32_t i = 0; i < pattern.countParts(); ++i) {
        const icu::MessagePattern::Part& part = pattern.getPart(i);
        switch (part.getType()) {
        case UMSGPAT_PART_TYPE_ARG_START: {
            // The part after ARG_START is the argument's name or number; a numbered argument is
            // stored as its digits, e.g. "0".
            const std::string name = utf8(pattern.getSubstring(pattern.getPart(i + 1)));
            result.shape.arguments.insert(name);
            if (takesNumber(pattern, part, i)) {
                result.numeric.insert(name);
            }
            const UMessagePatternArgType type = part.getArgType();
            if (type == UMSGPAT_ARG_TYPE_PLURAL || type == UMSGPAT_ARG_TYPE_SELECTORDINAL) {
                result.shape.plurals.push_back(
                    {.argument = name, .ordinal = type == UMSGPAT_ARG_TYPE_SELECTORDINAL, .selectors = {}});
                // An index, not a pointer, is kept because later push_back calls may reallocate
                // plurals.
                open.emplace_back(result.shape.plurals.size() - 1);
            } else {
                open.emplace_back(std::nullopt);
            }
            break;
        }
        case UMSGPAT_PART_TYPE_ARG_LIMIT:
            open.pop_back();
            break;
        case UMSGPAT_PART_TYPE_ARG_SELECTOR:
            if (!open.empty() && open.back()) {
                // Explicit selectors keep their "=" as written, e.g. "=0".
                result.shape.plurals[*open.back()].selectors.insert(utf8(pattern.getSubstring(part)));
            }
            break;
        default:
            break;
        }
    }
    return result;
}

icu::Formattable number(const std::string& name, const std::string& value)
{
    // Integers are tried first so "3" stays int64 and "#" prints without a fraction; "2.5" and
    // "1e3" go to double, and "abc" throws.
    if (const std::optional<long long> whole = parseInteger(value)) {
        return icu::Formattable(static_cast<int64_t>(*whole));
    }
    if (const std::optional<double> real = parseDouble(value)) {
        return icu::Formattable(*real);
    }
    throw FormatError("Argument \"" + name + "\" is not a number: \"" + value + "\"");
}

}  // namespace

bool hasTypedArgument(std::string_view text)
{
    // Each '{' is checked on its own: optional blanks, a name, optional blanks, then ','. So "{
    // count , plural" is typed, "{name}" is not, and a typed argument nested in bare text is still
    // found.
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t at = open + 1;
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
        if (at == text.size() || !isNameStart(text[at])) {
            continue;
        }
        while (at < text.size() && isNameChar(text[at])) {
            ++at;
        }
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
        if (at < text.size() && text[at] == ',') {
            return true;
        }
    }
    return false;
}

MessageShape readMessage(std::string_view text)
{
    return read(text).shape;
}

std::set<std::string> pluralCategories(std::string_view locale, bool ordinal)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icuLocale(locale), ordinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL, status));
    // forLocale hands over ownership, so the unique_ptr frees the rules on every path, including
    // the throw.
    if (U_FAILURE(status) || !rules) {
        throw FormatError("No plural rules for \"" + std::string(locale) + "\"");
    }
    const std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    std::set<std::string> categories;
    // The loop ends when snext returns null at the end of the keywords or status fails; a null
    // enumeration with success gives an empty set.
    while (U_SUCCESS(status) && keywords) {
        const icu::UnicodeString* keyword = keywords->snext(status);
        if (keyword == nullptr) {
            break;
        }
        categories.insert(utf8(*keyword));
    }
    if (U_FAILURE(status)) {
        throw FormatError("No plural rules for \"" + std::string(locale) + "\"");
    }
    return categories;
}

std::string formatMessage(std::string_view locale, std::string_view text,
                          const std::map<std::string, std::string>& arguments)
{
    // The text is read first so a malformed one throws here and the numeric names are known before
    // values are converted.
    const ReadPattern pattern = read(text);
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(unicode(text), icuLocale(locale), where, status);
    if (U_FAILURE(status)) {
        throwMalformed(status, where);
    }
    std::vector<icu::UnicodeString> names;
    std::vector<icu::Formattable> values;
    for (const auto& [name, value] : arguments) {
        // Given arguments the text never names are dropped; names and values are pushed in the
        // same iteration, so the two vectors stay parallel.
        if (!pattern.shape.arguments.contains(name)) {
            continue;
        }
        names.push_back(unicode(name));
        // Example: "count" = "3" under a plural becomes int64 3, "name" = "Ann" stays a string,
        // and "count" = "x" throws from number().
        values.push_back(pattern.numeric.contains(name) ? number(name, value) : icu::Formattable(unicode(value)));
    }
    icu::UnicodeString result;
    format.format(names.data(), values.data(), static_cast<int32_t>(names.size()), result, status);
    if (U_FAILURE(status)) {
        throw FormatError("Message cannot be formatted (" + std::string(u_errorName(status)) + ")");
    }
    return utf8(result);
}

namespace {

// The locale of a tag, en-US for one ICU cannot read: a list is always shown.
icu::Locale listLocale(std::string_view tag)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale
        = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    // An empty tag also falls back to en-US.
    if (U_FAILURE(status) || locale.isBogus() || tag.empty()) {
        return {"en", "US"};
    }
    return locale;
}

}  // namespace

bool isRightToLeftLocale(std::string_view locale)
{
    // A tag ICU cannot read is treated as en-US and so answers false.
    return listLocale(locale).isRightToLeft() != 0;
}

namespace {

// The locale's list formatter, made once per locale and kept: the screens list names on every
// presentation. Null where ICU has none; the caller holds the lock.
const icu::ListFormatter* listFormatter(std::string_view locale)
{
    // Keyed by the tag as given, so differently written tags get separate entries; std::less<>
    // lets find take the string_view without building a string. Entries are never erased.
    static std::map<std::string, std::unique_ptr<icu::ListFormatter>, std::less<>> formatters;
    auto found = formatters.find(locale);
    if (found == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::ListFormatter> made(
            icu::ListFormatter::createInstance(listLocale(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        // A failed creation is stored as null too, so ICU is not asked again for that tag.
        found = formatters.emplace(std::string(locale), std::move(made)).first;
    }
    return found->second.get();
}

std::mutex& listMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Whether the text's first strong character is written right to left: such a name already runs
// in the sentence's direction.
bool startsRightToLeft(const icu::UnicodeString& text)
{
    // Stepping by code point reads a surrogate pair as one character. Neutral characters are
    // skipped, so "42" has no strong character and reads as not right to left.
    for (int32_t at = 0; at < text.length();) {
        const UChar32 c = text.char32At(at);
        at += U16_LENGTH(c);
        switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return true;
        case U_LEFT_TO_RIGHT:
            return false;
        default:
            break;
        }
    }
    return false;
}

// The items of a list in the locale; in a right-to-left language those not written so (a Latin
// name, a number, a code) are isolated.
std::vector<icu::UnicodeString> listItems(const std::vector<std::string>& items, std::string_view locale)
{
    const bool rightToLeft = isRightToLeftLocale(locale);
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    for (const std::string& item : items) {
        icu::UnicodeString part = unicode(item);
        // Example in ar-SA: "Ann" and "42" are isolated and an Arabic name is kept as is; in en-US
        // every item passes unchanged.
        parts.push_back(rightToLeft && !startsRightToLeft(part) ? unicode(isolated(item)) : part);
    }
    return parts;
}

// Without the locale's patterns the items still read as a list.
icu::UnicodeString commaJoined(const std::vector<icu::UnicodeString>& parts)
{
    icu::UnicodeString result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // No joining word is added: {"A", "B", "C"} gives "A, B, C".
        result.append(index == 0 ? icu::UnicodeString() : icu::UnicodeString(u", ")).append(parts[index]);
    }
    return result;
}

}  // namespace

std::string formatList(const std::vector<std::string>& items, std::string_view locale)
{
    if (items.empty()) {
        return {};
    }
    // Items are converted before the lock so only cache access and formatting are serialised.
    const std::vector<icu::UnicodeString> parts = listItems(items, locale);
    const std::lock_guard lock(listMutex());
    const icu::ListFormatter* formatter = listFormatter(locale);
    icu::UnicodeString result;
    UErrorCode status = U_ZERO_ERROR;
    if (formatter != nullptr) {
        formatter->format(parts.data(), static_cast<int32_t>(parts.size()), result, status);
    }
    // On failure any partial output in result is discarded for the comma join.
    return utf8(formatter == nullptr || U_FAILURE(status) ? commaJoined(parts) : result);
}

std::string formatListStart(const std::vector<std::string>& items, std::string_view locale)
{
    if (items.empty()) {
        return {};
    }
    const std::vector<icu::UnicodeString> parts = listItems(items, locale);
    const std::lock_guard lock(listMutex());
    const icu::ListFormatter* formatter = listFormatter(locale);
    if (formatter == nullptr) {
        return utf8(commaJoined(parts));
    }
    // The locale's separator in the middle of a list: what stands between the second and the
    // third of four items.
    const std::array<icu::UnicodeString, 4> marks{icu::UnicodeString(u'\u0001'), icu::UnicodeString(u'\u0002'),
                                                  icu::UnicodeString(u'\u0003'), icu::UnicodeString(u'\u0004')};
    icu::UnicodeString sample;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(marks.data(), static_cast<int32_t>(marks.size()), sample, status);
    const int32_t second = sample.indexOf(u'\u0002');
    const int32_t third = sample.indexOf(u'\u0003');
    // A missing mark, or a locale that puts the third before the second, falls back to commas.
    if (U_FAILURE(status) || second < 0 || third <= second) {
        return utf8(commaJoined(parts));
    }
    const icu::UnicodeString separator = sample.tempSubStringBetween(second + 1, third);
    icu::UnicodeString result;
    // A single item comes back alone, with no separator.
    for (std::size_t index = 0; index < parts.size(); ++index) {
        result.append(index == 0 ? icu::UnicodeString() : separator).append(parts[index]);
    }
    return utf8(result);
}

std::string formatList(const std::vector<std::string>& items)
{
    // The format locale is read on each call, so a change of language applies to the next list.
    return formatList(items, formatLocale());
}

std::string formatListStart(const std::vector<std::string>& items)
{
    return formatListStart(items, formatLocale());
}

}  // namespace ferrolin
