#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/user_text.h"

namespace ferrolin {

// A text field of a stored record (a history entry's summary, a change's strategy name) that
// holds what happened as data: a localization key and its arguments, as compact JSON
// ({"key":"…","args":{"count":"2"}}), put in words only when shown, in the language of that
// moment. Records stored before hold plain words, and names typed by the user are stored as typed:
// neither reads as a stored text.
[[nodiscard]] std::string storedUserText(const UserText& text);

// The key and arguments of a stored text; none for anything else (plain words, a name, JSON that
// is not an object with a non-empty "key" string and string arguments).
[[nodiscard]] std::optional<UserText> userTextFromStored(std::string_view stored);

}  // namespace ferrolin
