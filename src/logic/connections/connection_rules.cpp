#include "logic/connections/connection_rules.h"

#include <algorithm>

#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {

std::vector<AppConnection> listedAccounts(const std::vector<AppConnection>& connections, StorePlatform platform)
{
    std::vector<AppConnection> listed;
    std::copy_if(connections.begin(), connections.end(), std::back_inserter(listed),
                 [platform](const AppConnection& c) { return c.platform == platform && c.connected; });
    std::stable_sort(listed.begin(), listed.end(), [](const AppConnection& a, const AppConnection& b) {
        if (a.isPrimary != b.isPrimary) {
            return a.isPrimary;
        }
        return a.createdAt > b.createdAt;
    });
    return listed;
}

std::vector<AppConnection> filterAccounts(const std::vector<AppConnection>& accounts, std::string_view query)
{
    const std::string needle = toLowerAscii(trim(query));
    if (needle.empty()) {
        return accounts;
    }
    std::vector<AppConnection> shown;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(shown), [&needle](const AppConnection& c) {
        return contains(toLowerAscii(c.label), needle)
            || contains(toLowerAscii(c.accountIdentifier.value_or("")), needle);
    });
    return shown;
}

bool showsAccountSearch(std::size_t listedCount)
{
    return listedCount > 1;
}

std::optional<std::size_t> preferredPrimaryIndex(const std::vector<bool>& primaryFlags)
{
    const auto first = std::find(primaryFlags.begin(), primaryFlags.end(), true);
    if (first == primaryFlags.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(first - primaryFlags.begin());
}

PastedText insertTextAtSelection(std::u16string_view text, int selectionStart, int selectionEnd,
                                 std::u16string_view inserted)
{
    const int length = static_cast<int>(text.size());
    if (selectionStart < 0 || selectionEnd < 0) {
        selectionStart = length;
        selectionEnd = length;
    }
    const int from = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int to = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    std::u16string result(text.substr(0, static_cast<std::size_t>(from)));
    result += inserted;
    result += text.substr(static_cast<std::size_t>(to));
    return {.text = std::move(result), .caret = from + static_cast<int>(inserted.size())};
}

std::string extractEmail(std::string_view serviceAccountJson)
{
    try {
        const Json key = parseJson(serviceAccountJson);
        if (!key.is_object()) {
            return {};
        }
        const auto email = key.find("client_email");
        if (email == key.end() || !email->is_string()) {
            return {};
        }
        return trim(email->get<std::string>());
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<std::string> googleAccountLabel(std::string_view typedLabel, std::string_view email)
{
    std::string label = trim(typedLabel);
    if (!label.empty()) {
        return label;
    }
    if (!email.empty()) {
        return std::string(email.substr(0, email.find('@')));
    }
    return std::nullopt;
}

std::vector<std::string> parsePackages(std::string_view text)
{
    std::vector<std::string> names;
    std::vector<std::string> seen;
    std::size_t start = 0;
    const auto isSeparator = [](char c) {
        return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (start < text.size()) {
        while (start < text.size() && isSeparator(text[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) {
            ++end;
        }
        if (end > start) {
            std::string name(text.substr(start, end - start));
            std::string folded = toLowerAscii(name);
            if (std::find(seen.begin(), seen.end(), folded) == seen.end()) {
                seen.push_back(std::move(folded));
                names.push_back(std::move(name));
            }
        }
        start = end;
    }
    return names;
}

bool isValidPackageName(std::string_view name)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t segments = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view segment = name.substr(start, dot - start);
        if (segment.empty() || !isLetter(segment.front()) || !std::all_of(segment.begin(), segment.end(), [&](char c) {
                return isLetter(c) || isDigit(c) || c == '_';
            })) {
            return false;
        }
        ++segments;
        start = dot + 1;
    }
    return segments >= 2;
}

bool containsPackage(const std::vector<std::string>& packages, std::string_view name)
{
    const std::string folded = toLowerAscii(name);
    return std::any_of(packages.begin(), packages.end(),
                       [&folded](const std::string& known) { return toLowerAscii(known) == folded; });
}

}  // namespace ferrolin
