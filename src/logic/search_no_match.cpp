/*
 * Decides whether a searchable list shows its no-match state, and builds that state's title and
 * hint.
 */
#include "logic/search_no_match.h"

#include <string>

#include "foundation/text.h"

namespace ferrolin {

std::optional<SearchNoMatch> searchNoMatch(std::string_view query, std::size_t matches, std::size_t listed,
                                           std::string_view titleKey, std::string_view hintKey)
{
    std::string searched = trim(query);
    // The query is checked after trimming, so a search of spaces alone counts as blank.
    if (searched.empty() || matches > 0 || listed == 0) {
        return std::nullopt;
    }
    return SearchNoMatch{.title = UserText{.key = std::string(titleKey), .args = {{"query", std::move(searched)}}},
                         .hint = UserText{.key = std::string(hintKey), .args = {}}};
}

}  // namespace ferrolin
