#pragma once

#include <string>
#include <string_view>

#include "data/foundation/json_fwd.h"

// Lenient readers of App Store Connect JSON:API documents, whose members may be missing, null or
// of another kind than documented; a member that cannot be read reads as empty.

namespace ferrolin {

// The object under the key; an empty object when it is absent or not an object.
[[nodiscard]] const Json& memberObject(const Json& parent, std::string_view key);

// The text under the key, trimmed; empty when it is absent or not a text.
[[nodiscard]] std::string memberText(const Json& parent, std::string_view key);

// The trimmed "id" of a relationship's "data" object; empty when there is none.
[[nodiscard]] std::string relatedId(const Json& relationship);

} // namespace ferrolin
