/*
 * Wraps OpenSSL for hashing and random data. sha256Raw() digests the bytes with EVP_Digest, and
 * sha256Hex() turns that digest into lowercase hex. uuidV4() draws 16 bytes from randomBytes(),
 * sets the version and variant bits, and lays out their hex in groups. Any OpenSSL failure throws
 * StateError.
 */
#include "foundation/crypto.h"

#include <algorithm>
#include <array>
#include <climits>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Two characters per byte, high nibble first: byte 0xA7 gives "a7".
std::string hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0F];
    }
    return text;
}

}  // namespace

std::string sha256Raw(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw StateError("SHA-256 digest failed");
    }
    // length is the size EVP_Digest reports, 32 bytes for SHA-256.
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string sha256Hex(std::string_view bytes)
{
    return hex(sha256Raw(bytes));
}

std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        // RAND_bytes takes an int count, so a request above INT_MAX is filled in chunks of at most
        // INT_MAX bytes.
        const int chunk = static_cast<int>(std::min<std::size_t>(count - filled, INT_MAX));
        if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data() + filled), chunk) != 1) {
            throw StateError("The random number generator failed");
        }
        filled += static_cast<std::size_t>(chunk);
    }
    return bytes;
}

std::string uuidV4()
{
    std::string bytes = randomBytes(16);
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string digits = hex(bytes);
    // The 32 hex digits split 8-4-4-4-12. Byte 6 is digits 12 and 13 and byte 8 is digits 16 and
    // 17, so each marked nibble opens the third or fourth group.
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4)
        + '-' + digits.substr(20, 12);
}

}  // namespace ferrolin
