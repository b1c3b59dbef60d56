#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// Reading an app's public Google Play page: the display name and icon from its og: meta tags.

// The content of the first `<meta property="<property>" content="…">` tag (blanks between the
// parts, letter case ignored), as written; none when there is no such tag or it is empty. The
// property is a plain name such as "og:title" (it is matched as a pattern).
[[nodiscard]] std::optional<std::string> storePageMetaContent(std::string_view html, std::string_view property);

// "&amp;", "&quot;", "&#39;", "&lt;" and "&gt;" replaced in that order (so "&amp;lt;" gives
// "<"), then numeric references "&#<decimal>;" and "&#x<hex>;". A reference whose digits do not
// read in its base, or that names no Unicode scalar value, stays as written.
[[nodiscard]] std::string decodeHtmlEntities(std::string_view text);

// The page title as a display name: entities decoded, trimmed, a trailing "- Apps on Google
// Play" (or "|", "–", "—"; letter case ignored) removed; the package name when nothing remains.
[[nodiscard]] std::string storePageDisplayName(std::string_view rawTitle, std::string_view packageName);

}  // namespace ferrolin
