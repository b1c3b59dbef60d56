#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Markets as the competitor lookup reads them: each trimmed and upper-cased, only codes of
// exactly two characters, each once (the first occurrence keeps its place), otherwise in the
// order given.
[[nodiscard]] std::vector<std::string> normalizeCompetitorMarkets(const std::vector<std::string>& markets);

// The App Store app id trimmed. It goes into a request path and query, so anything but one or
// more ASCII digits throws ArgumentError before a request is made.
[[nodiscard]] std::string checkedCompetitorAppId(std::string_view appId);

}  // namespace ferrolin
