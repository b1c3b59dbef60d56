#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logic/google_play_app_name.h"

namespace ferrolin {

// Reading an app's public Google Play page: the display name and icon from its og: meta tags.

// The content of the first `<meta property="<property>" content="…">` tag (blanks between the
// parts, letter case ignored), as written; none when there is no such tag or it is empty. The
// property is a plain name such as "og:title", matched as written.
[[nodiscard]] std::optional<std::string> storePageMetaContent(std::string_view html, std::string_view property);

// The page title as a display name: entities decoded, trimmed, a trailing "- Apps on Google
// Play" (or "|", "–", "—"; letter case ignored) removed; the package name when nothing remains.
[[nodiscard]] std::string storePageDisplayName(std::string_view rawTitle, std::string_view packageName);

}  // namespace ferrolin
