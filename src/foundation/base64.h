#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

enum class Base64Alphabet { standard, urlSafe };

// Bytes are carried in std::string.
[[nodiscard]] std::string base64Encode(std::string_view bytes, Base64Alphabet alphabet = Base64Alphabet::standard,
                                       bool padding = true);
// Accepts both alphabets, with or without "=" padding; none for anything else.
[[nodiscard]] std::optional<std::string> base64Decode(std::string_view text);

}  // namespace ferrolin
