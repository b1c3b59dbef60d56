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

}  // namespace ferrolin
