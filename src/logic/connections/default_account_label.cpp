#include "logic/connections/default_account_label.h"

#include <algorithm>
#include <optional>

#include "models/app_connection.h"
#include "models/stored_user_text.h"
#include "models/user_text.h"

namespace ferrolin {
namespace {

constexpr const char* kDefaultAccountLabelKey = "connections.default_account_label";
constexpr const char* kNumberArgument = "count";

// The number of a stored default label; none for any other label. Only this key with a number is
// taken, so that no stored label can make the list show some other text of the application.
std::optional<std::string> defaultLabelNumber(const std::string& label)
{
    const std::optional<UserText> text = userTextFromStored(label);
    if (!text || text->key != kDefaultAccountLabelKey || text->args.size() != 1) {
        return std::nullopt;
    }
    const auto number = text->args.find(kNumberArgument);
    if (number == text->args.end() || number->second.empty()
        || !std::all_of(number->second.begin(), number->second.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return number->second;
}

}  // namespace

std::string storedDefaultAccountLabel(std::size_t number)
{
    // The store is not kept in the text: the account's platform names it when it is read.
    return storedUserText({.key = kDefaultAccountLabelKey, .args = {{kNumberArgument, std::to_string(number)}}});
}

std::string accountLabelInWords(const AppConnection& account, const MessageTranslator& translate)
{
    const std::optional<std::string> number = defaultLabelNumber(account.label);
    if (!number) {
        return account.label;
    }
    const std::string platform = translate(account.platform == StorePlatform::google ? "google" : "apple", {});
    return translate(kDefaultAccountLabelKey, {{"platform", platform}, {kNumberArgument, *number}});
}

}  // namespace ferrolin
