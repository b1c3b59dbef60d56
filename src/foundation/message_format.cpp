#include "foundation/message_format.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/errors.h"
#include "foundation/number_text.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/messagepattern.h>
#include <unicode/msgfmt.h>
#include <unicode/parseerr.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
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
    if (U_FAILURE(status) || result.isBogus()) {
        throw FormatError("Unknown locale \"" + std::string(locale) + "\"");
    }
    status = U_ZERO_ERROR;
    result.setKeywordValue("numbers", "latn", status);
    return result;
}

[[noreturn]] void throwMalformed(UErrorCode status, const UParseError& where)
{
    throw FormatError("Malformed message (" + std::string(u_errorName(status)) + " at offset "
                      + std::to_string(where.offset) + ")");
}

bool isNameStart(char c)
{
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
        return type.getType() == UMSGPAT_PART_TYPE_ARG_TYPE
            && pattern.getSubstring(type) == icu::UnicodeString(u"number");
    }
    default:
        return false;
    }
}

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
    for (int32_t i = 0; i < pattern.countParts(); ++i) {
        const icu::MessagePattern::Part& part = pattern.getPart(i);
        switch (part.getType()) {
        case UMSGPAT_PART_TYPE_ARG_START: {
            const std::string name = utf8(pattern.getSubstring(pattern.getPart(i + 1)));
            result.shape.arguments.insert(name);
            if (takesNumber(pattern, part, i)) {
                result.numeric.insert(name);
            }
            const UMessagePatternArgType type = part.getArgType();
            if (type == UMSGPAT_ARG_TYPE_PLURAL || type == UMSGPAT_ARG_TYPE_SELECTORDINAL) {
                result.shape.plurals.push_back(
                    {.argument = name, .ordinal = type == UMSGPAT_ARG_TYPE_SELECTORDINAL, .selectors = {}});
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
    if (U_FAILURE(status) || !rules) {
        throw FormatError("No plural rules for \"" + std::string(locale) + "\"");
    }
    const std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    std::set<std::string> categories;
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
        if (!pattern.shape.arguments.contains(name)) {
            continue;
        }
        names.push_back(unicode(name));
        values.push_back(pattern.numeric.contains(name) ? number(name, value) : icu::Formattable(unicode(value)));
    }
    icu::UnicodeString result;
    format.format(names.data(), values.data(), static_cast<int32_t>(names.size()), result, status);
    if (U_FAILURE(status)) {
        throw FormatError("Message cannot be formatted (" + std::string(u_errorName(status)) + ")");
    }
    return utf8(result);
}

}  // namespace ferrolin
