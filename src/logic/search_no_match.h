#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "models/user_text.h"

namespace ferrolin {

// What a searchable list says in place of its rows when the search lets none through: a title
// naming what was searched and a hint on how to find more (the page adds its "clear search"
// button).
struct SearchNoMatch {
    UserText title{};  // `titleKey` with "query": the search as typed, trimmed
    UserText hint{};   // `hintKey` without arguments

    bool operator==(const SearchNoMatch&) const = default;
};

// The no-match state of a list whose search `query` let `matches` of `listed` rows through;
// none while the search is blank, something matched or the list has no row to search at all
// (an empty list is its own state, not a failed search).
[[nodiscard]] std::optional<SearchNoMatch> searchNoMatch(std::string_view query, std::size_t matches,
                                                         std::size_t listed, std::string_view titleKey,
                                                         std::string_view hintKey);

}  // namespace ferrolin
