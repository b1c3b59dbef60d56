#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ferrolin {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;
using StatusCodes = std::set<int>;

// {200}, the statuses a request accepts unless it says otherwise. GCC 12 miscompiles a braced
// list inside a co_await expression ("array used as initializer"), so coroutines build status
// sets and query lists in a local variable or a function like this one, never inline.
[[nodiscard]] inline StatusCodes okOnly()
{
    return {200};
}
// {200, 404}: reads where a missing resource is an answer, not a failure.
[[nodiscard]] inline StatusCodes okOrNotFound()
{
    return {200, 404};
}
// One page of up to 200 items, the most App Store Connect lists at once.
[[nodiscard]] inline QueryParameters pageOf200()
{
    return {{"limit", "200"}};
}

}  // namespace ferrolin
