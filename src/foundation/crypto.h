#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);
// SHA-256 of the bytes as 32 raw bytes.
[[nodiscard]] std::string sha256Raw(std::string_view bytes);
// A random UUID version 4 in its lowercase 8-4-4-4-12 text form.
[[nodiscard]] std::string uuidV4();
// Cryptographically strong random bytes.
[[nodiscard]] std::string randomBytes(std::size_t count);

}  // namespace ferrolin
