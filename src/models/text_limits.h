#pragma once

#include <cstddef>
#include <string_view>

namespace ferrolin {

// The longest free texts a user names or searches things with, in UTF-16 code units, which is
// how the text fields count. Far above any real name, and small enough that a list, a report or
// a store request never carries megabytes of one.
inline constexpr int kMaxLabelLength = 100;   // account labels, strategy names
inline constexpr int kMaxSearchLength = 200;  // search fields

// The length of UTF-8 text as a text field counts it: a character beyond U+FFFF counts two.
[[nodiscard]] std::size_t utf16Length(std::string_view utf8);
[[nodiscard]] bool fitsLength(std::string_view utf8, int maxLength);

}  // namespace ferrolin
