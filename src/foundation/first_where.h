#pragma once

#include <optional>
#include <ranges>

namespace ferrolin {

// A copy of the first element of the range that the predicate accepts, or none.
template <std::ranges::input_range Range, typename Predicate>
[[nodiscard]] std::optional<std::ranges::range_value_t<Range>> firstWhereOrNone(Range&& range, Predicate predicate)
{
    for (auto&& element : range) {
        if (predicate(element)) {
            return element;
        }
    }
    return std::nullopt;
}

}  // namespace ferrolin
