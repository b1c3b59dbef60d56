#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Strips ASCII and Unicode white space from both ends, including U+00A0 and U+FEFF.
[[nodiscard]] std::string trim(std::string_view text);
[[nodiscard]] std::string toUpperAscii(std::string_view text);
// Trimmed and upper-cased ASCII: the form in which territory, currency and plan codes compare.
[[nodiscard]] std::string upperTrimmed(std::string_view text);
[[nodiscard]] std::string toLowerAscii(std::string_view text);
[[nodiscard]] bool isBlank(std::string_view text);
// Splits on every occurrence of the separator; "" gives one empty part. An empty separator
// gives the whole text as one part.
[[nodiscard]] std::vector<std::string> split(std::string_view text, std::string_view separator);
[[nodiscard]] std::string join(const std::vector<std::string>& parts, std::string_view separator);
[[nodiscard]] bool startsWith(std::string_view text, std::string_view prefix);
[[nodiscard]] bool endsWith(std::string_view text, std::string_view suffix);
[[nodiscard]] bool contains(std::string_view text, std::string_view part);
// The first `count` characters (UTF-8 code points, so none is split); the whole text when it
// is not longer.
[[nodiscard]] std::string firstCharacters(std::string_view text, std::size_t count);
// The text without any of the white space that trim() removes, wherever it stands.
[[nodiscard]] std::string removeWhitespace(std::string_view text);
// The UTF-8 bytes of one code point; the caller passes a valid one (not a surrogate, at most
// U+10FFFF).
[[nodiscard]] std::string utf8Text(char32_t codePoint);
// A piece of a file name: every run of characters other than ASCII letters, digits, ".", "_"
// and "-" becomes one "_" ("Pro Plan (Yearly)" → "Pro_Plan_Yearly_").
[[nodiscard]] std::string safeFileNamePart(std::string_view text);

}  // namespace ferrolin
