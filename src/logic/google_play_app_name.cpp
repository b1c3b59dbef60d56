#include "logic/google_play_app_name.h"

#include <optional>
#include <regex>

#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

using Match = std::match_results<std::string_view::const_iterator>;

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string utf8(char32_t codePoint)
{
    std::string bytes;
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return bytes;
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
    return utf8(static_cast<char32_t>(*value));
}

std::string decodeNumericReferences(std::string_view text)
{
    static const std::regex kReference("&#(x?)([0-9a-fA-F]+);");
    std::string decoded;
    auto rest = text.begin();
    for (std::regex_iterator<std::string_view::const_iterator> it(text.begin(), text.end(), kReference), end; it != end;
         ++it) {
        const Match& match = *it;
        decoded.append(rest, match[0].first);
        decoded += referencedCharacter(match[2].str(), match[1].length() > 0).value_or(match[0].str());
        rest = match[0].second;
    }
    decoded.append(rest, text.end());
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
    static const std::regex kStoreSuffix("\\s*(-|\\||–|—)\\s*Apps on Google Play\\s*$", std::regex::icase);
    return trim(std::regex_replace(std::string(title), kStoreSuffix, ""));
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
