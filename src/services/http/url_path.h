#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// One path segment of a request URL built from data (an id, a code): every byte outside the
// unreserved set (letters, digits, "-", ".", "_", "~") is percent-encoded, so that a "/", "?",
// "#" or "%" in the data can never reach another resource. A segment of only dots ("." or "..")
// has its dots encoded too, since a client would resolve it against the path.
[[nodiscard]] std::string pathSegment(std::string_view data);

}  // namespace ferrolin
