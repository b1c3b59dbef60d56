#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// The stored form of one credential: "enc-v1:" followed by standard base64 of the compact JSON
// {"nonce","cipherText","mac"} (each base64 of its bytes), sealed with AES-256-GCM. Earlier
// versions stored plain values; see isLegacyPlainValue for which texts still count as one.
inline constexpr std::string_view kSecureRecordPrefix = "enc-v1:";

// The three byte strings of a record, still base64-decoded.
struct SecureRecord {
    std::string nonce;
    std::string cipherText;
    std::string mac;
    bool operator==(const SecureRecord&) const = default;
};

[[nodiscard]] bool isSecureRecord(std::string_view storedText);

// Whether a stored text can only be a plain value of an earlier version: after trimming, it does
// not start with "enc-" in any case. Anything else (another version, a changed case, a leading
// blank) may be a record that was altered or comes from a newer version; handing it back as the
// credential, or sealing it over, would lose the real value.
[[nodiscard]] bool isLegacyPlainValue(std::string_view storedText);

// The 32-byte encryption key of a key seed. The context label is fixed: changing it makes every
// stored record unreadable.
[[nodiscard]] std::string secureStoreKeyFromSeed(std::string_view seed);

// Seals the plaintext under the 32-byte key with the 12-byte nonce and writes the record text.
[[nodiscard]] std::string sealSecureRecord(std::string_view key, std::string_view nonce, std::string_view plaintext);

// Reads a record text (with its prefix); a missing member reads as empty. Text that is not a
// record, not base64 or not a JSON object of texts throws FormatError.
[[nodiscard]] SecureRecord parseSecureRecord(std::string_view storedText);

// The plaintext of a parsed record. A record that does not authenticate under the key (wrong key,
// altered text, missing or short mac, nonce of another size) throws FormatError; nothing of the
// record reaches the message.
[[nodiscard]] std::string openSecureRecord(std::string_view key, const SecureRecord& record);

}  // namespace ferrolin
