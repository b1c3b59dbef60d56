#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// Names of apps as Google Play's public pages write them (page titles with escaped characters
// and the store's own suffix). The store page reader and the app catalogue share these rules.

// "&amp;", "&quot;", "&#39;", "&lt;" and "&gt;" replaced in that order (so "&amp;lt;" gives
// "<"), then numeric references "&#<decimal>;" and "&#x<hex>;". A reference whose digits do not
// read in its base (too many digits included), or that names 0, a surrogate or a value above
// 10FFFF, stays as written.
[[nodiscard]] std::string decodeHtmlEntities(std::string_view text);

// The title trimmed, without a trailing "- Apps on Google Play" (or "|", "–", "—"; blanks around
// the mark and letter case ignored, at the very end), trimmed again.
[[nodiscard]] std::string removeGooglePlayTitleSuffix(std::string_view title);

// A display name as the catalogue shows it: entities decoded and trimmed (the name unchanged
// when that is empty), then the store suffix removed (the decoded name when nothing remains).
[[nodiscard]] std::string normalizeGooglePlayAppName(std::string_view name);

}  // namespace ferrolin
