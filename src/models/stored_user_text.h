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
// is not an object with a non-empty "key" string and string arguments). Fields that may hold a
// typed name read it with typedTextFromStored first and take only the keys their writers store.
[[nodiscard]] std::optional<UserText> userTextFromStored(std::string_view stored);

// A name the user typed, for a field that also holds stored texts (a line's strategy): as typed,
// unless it would read as a stored text (or as such a kept name); then it is kept whole as
// {"typed":"…"}, so that it reads back as the words typed and never as a key.
[[nodiscard]] std::string storedTypedText(std::string_view typed);

// The words of a name kept whole by storedTypedText; none for anything else.
[[nodiscard]] std::optional<std::string> typedTextFromStored(std::string_view stored);

}  // namespace ferrolin
