#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// AES-256-GCM without associated data. Bytes are carried in std::string.
struct AesGcmSealed {
    std::string cipherText;  // as many bytes as the plaintext
    std::string tag;         // 16 bytes
    bool operator==(const AesGcmSealed&) const = default;
};

inline constexpr std::size_t kAesGcmKeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// A key that is not 32 bytes or a nonce that is not 12 bytes throws ArgumentError. The nonce must
// never be reused with the same key.
[[nodiscard]] AesGcmSealed aes256GcmEncrypt(std::string_view key, std::string_view nonce, std::string_view plaintext);

// The plaintext, or none when the tag does not authenticate the cipher text under the key and
// nonce (a wrong key, an altered text, a tag that is not 16 bytes). A key that is not 32 bytes or
// a nonce that is not 12 bytes throws ArgumentError.
[[nodiscard]] std::optional<std::string> aes256GcmDecrypt(std::string_view key, std::string_view nonce,
                                                          std::string_view cipherText, std::string_view tag);

}  // namespace ferrolin
