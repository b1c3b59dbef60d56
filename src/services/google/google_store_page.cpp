#include "services/google/google_store_page.h"

#include <regex>

#include "foundation/text.h"

namespace ferrolin {
namespace {

using Match = std::match_results<std::string_view::const_iterator>;

}  // namespace

std::optional<std::string> storePageMetaContent(std::string_view html, std::string_view property)
{
    const std::regex tag("<meta\\s+property=\"" + std::string(property) + "\"\\s+content=\"([^\"]*)\"",
                         std::regex::icase);
    Match match;
    if (!std::regex_search(html.begin(), html.end(), match, tag) || match[1].length() == 0) {
        return std::nullopt;
    }
    return match[1].str();
}

std::string storePageDisplayName(std::string_view rawTitle, std::string_view packageName)
{
    const std::string name = removeGooglePlayTitleSuffix(trim(decodeHtmlEntities(rawTitle)));
    return name.empty() ? std::string(packageName) : name;
}

}  // namespace ferrolin
