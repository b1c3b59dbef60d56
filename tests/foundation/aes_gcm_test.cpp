/*
 * Checks the AES-256-GCM helpers. Sealing must match reference vectors and open back to the
 * plaintext. Any change to the key, nonce, cipher text or tag must make opening give nullopt. A
 * key or nonce of the wrong size must throw ArgumentError.
 */
#include "foundation/aes_gcm.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Reads two hex digits at a time. The i + 1 < size bound drops a trailing odd digit instead of
// reading past the end, and empty text gives empty bytes. std::stoi throws on a pair that is not
// hex.
std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

// These are 32 and 12 bytes, the key and nonce sizes the passing cases use throughout this file.
const std::string kZeroKey(32, '\0');
const std::string kZeroNonce(12, '\0');

TEST(AesGcm, PublishedVectors)
{
    // The AES-256 cases of the GCM reference test vectors with an all-zero key and nonce.
    struct Case {
        std::string plaintextHex;
        std::string cipherTextHex;
        std::string tagHex;
    };
    const std::vector<Case> cases{
        {"", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plaintextHex);
        const AesGcmSealed sealed = aes256GcmEncrypt(kZeroKey, kZeroNonce, fromHex(c.plaintextHex));
        // Compares cipher text and tag together through AesGcmSealed's equality, then opens the
        // sealed pair to check the round trip.
        EXPECT_EQ(sealed, (AesGcmSealed{fromHex(c.cipherTextHex), fromHex(c.tagHex)}));
        EXPECT_EQ(aes256GcmDecrypt(kZeroKey, kZeroNonce, sealed.cipherText, sealed.tag), fromHex(c.plaintextHex));
    }
}

TEST(AesGcm, AnythingAlteredFailsAuthentication)
{
    const std::string key(32, 'k');
    const std::string nonce(12, 'n');
    const AesGcmSealed sealed = aes256GcmEncrypt(key, nonce, "private key");
    std::string flipped = sealed.cipherText;
    // Flipping the low bit of the first byte keeps the cipher text's length, so only
    // authentication can catch the change. The 11-byte plaintext guarantees there is a first byte.
    flipped[0] = static_cast<char>(flipped[0] ^ 1);
    struct Case {
        const char* name;
        std::string key;
        std::string nonce;
        std::string cipherText;
        std::string tag;
    };
    // Each case alters exactly one input from the sealing call. An empty tag and a 12-byte
    // truncated tag must also fail, so a shorter tag is never accepted.
    const std::vector<Case> cases{
        {"other key", std::string(32, 'x'), nonce, sealed.cipherText, sealed.tag},
        {"other nonce", key, std::string(12, 'm'), sealed.cipherText, sealed.tag},
        {"changed cipher text", key, nonce, flipped, sealed.tag},
        {"missing tag", key, nonce, sealed.cipherText, ""},
        {"truncated tag", key, nonce, sealed.cipherText, sealed.tag.substr(0, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aes256GcmDecrypt(c.key, c.nonce, c.cipherText, c.tag), std::nullopt);
    }
}

TEST(AesGcm, WrongKeyOrNonceSizeIsAnArgumentError)
{
    // A 16-byte key, an empty nonce and a 16-byte nonce are each refused by throwing, and
    // decryption checks the size just as encryption does.
    EXPECT_THROW((void)aes256GcmEncrypt(std::string(16, 'k'), kZeroNonce, "x"), ArgumentError);
    EXPECT_THROW((void)aes256GcmEncrypt(kZeroKey, "", "x"), ArgumentError);
    EXPECT_THROW((void)aes256GcmDecrypt(kZeroKey, std::string(16, 'n'), "x", std::string(16, 't')), ArgumentError);
}

}  // namespace
}  // namespace ferrolin
