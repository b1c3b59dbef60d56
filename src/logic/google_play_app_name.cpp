#include "logic/google_play_app_name.h"

#include <array>
#include <optional>

#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The character of a numeric reference's digits, none when they do not read in the base or name
// NUL, a surrogate or a value beyond Unicode (which would cut or corrupt the name's UTF-8).
std::optional<std::string> referencedCharacter(const std::string& digits, bool hexadecimal)
{
    std::optional<long long> value;
    if (hexadecimal) {
        if (digits.size() <= 8) {
            value = std::stoll(digits, nullptr, 16);
        }
    } else if (digits.find_first_not_of("0123456789") == std::string::npos) {
        value = parseInteger(digits);
    }
    if (!value || *value <= 0 || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) {
        return std::nullopt;
    }
    return utf8Text(static_cast<char32_t>(*value));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The blanks around the store's suffix: ASCII white space only, so a no-break space before it
// belongs to the name.
bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && isAsciiBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Scanned by hand: a pattern matcher that recurses per character overflows the stack on a page
// with a long run of digits.
std::string decodeNumericReferences(std::string_view text)
{
    std::string decoded;
    std::size_t copied = 0;
    for (std::size_t at = text.find("&#"); at != std::string_view::npos;) {
        const bool hexadecimal = at + 2 < text.size() && text[at + 2] == 'x';
        const std::size_t digits = at + (hexadecimal ? 3 : 2);
        std::size_t end = digits;
        while (end < text.size() && isHexDigit(text[end])) {
            ++end;
        }
        if (end == digits || end == text.size() || text[end] != ';') {
            at = text.find("&#", at + 1);
            continue;
        }
        decoded.append(text.substr(copied, at - copied));
        const std::string_view reference = text.substr(at, end + 1 - at);
        decoded += referencedCharacter(std::string(text.substr(digits, end - digits)), hexadecimal)
                       .value_or(std::string(reference));
        copied = end + 1;
        at = text.find("&#", copied);
    }
    decoded.append(text.substr(copied));
    return decoded;
}

}  // namespace

std::string decodeHtmlEntities(std::string_view text)
{
    std::string decoded(text);
    decoded = replaceAll(std::move(decoded), "&amp;", "&");
    decoded = replaceAll(std::move(decoded), "&quot;", "\"");
    decoded = replaceAll(std::move(decoded), "&#39;", "'");
    decoded = replaceAll(std::move(decoded), "&lt;", "<");
    decoded = replaceAll(std::move(decoded), "&gt;", ">");
    return decodeNumericReferences(decoded);
}

std::string removeGooglePlayTitleSuffix(std::string_view title)
{
    constexpr std::string_view kStoreWords = "apps on google play";
    constexpr std::array<std::string_view, 4> kMarks{"-", "|", "–", "—"};
    std::string_view rest = withoutTrailingBlanks(title);
    if (rest.size() < kStoreWords.size()
        || toLowerAscii(rest.substr(rest.size() - kStoreWords.size())) != kStoreWords) {
        return trim(title);
    }
    rest = withoutTrailingBlanks(rest.substr(0, rest.size() - kStoreWords.size()));
    for (const std::string_view mark : kMarks) {
        if (rest.ends_with(mark)) {
            return trim(rest.substr(0, rest.size() - mark.size()));
        }
    }
    return trim(title);
}

std::string normalizeGooglePlayAppName(std::string_view name)
{
    const std::string decoded = trim(decodeHtmlEntities(name));
    if (decoded.empty()) {
        return std::string(name);
    }
    std::string withoutSuffix = removeGooglePlayTitleSuffix(decoded);
    return withoutSuffix.empty() ? decoded : withoutSuffix;
}

}  // namespace ferrolin
