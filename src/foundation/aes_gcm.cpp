/*
 * Seals and opens byte strings with AES-256 in GCM mode through OpenSSL's EVP interface, with no
 * associated data. Both directions first validate sizes with checkSizes. Each then takes a fresh
 * cipher context from newContext, whose unique_ptr frees it on every exit path, thrown errors
 * included. Decryption installs the expected tag before the final step, so that step's result
 * alone decides authenticity.
 */
#include "foundation/aes_gcm.h"

#include <climits>
#include <memory>

#include <openssl/evp.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytesOf(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* bytesOf(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

void checkSizes(std::string_view key, std::string_view nonce, std::string_view text)
{
    if (key.size() != kAesGcmKeySize) {
        throw ArgumentError("AES-256-GCM needs a 32-byte key");
    }
    if (nonce.size() != kAesGcmNonceSize) {
        throw ArgumentError("AES-256-GCM needs a 12-byte nonce");
    }
    // OpenSSL takes lengths as int, so a longer text could not be handed to a single update call
    // without the cast wrapping.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ArgumentError("AES-256-GCM text is too long");
    }
}

CipherContext newContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw StateError("AES-256-GCM context could not be created");
    }
    return context;
}

}  // namespace

AesGcmSealed aes256GcmEncrypt(std::string_view key, std::string_view nonce, std::string_view plaintext)
{
    checkSizes(key, nonce, plaintext);
    const CipherContext context = newContext();
    // GCM encrypts as a stream, so the cipher text has exactly the plaintext's length; both
    // buffers are sized up front and EVP writes into them in place.
    AesGcmSealed sealed{std::string(plaintext.size(), '\0'), std::string(kAesGcmTagSize, '\0')};
    int written = 0;
    int finalWritten = 0;
    // The && chain stops at the first call that does not return 1. The tag can only be read once
    // the final step has run, which is why GET_TAG comes last.
    const bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1
        && EVP_EncryptUpdate(context.get(), bytesOf(sealed.cipherText), &written, bytesOf(plaintext),
                             static_cast<int>(plaintext.size()))
            == 1
        && EVP_EncryptFinal_ex(context.get(), bytesOf(sealed.cipherText) + written, &finalWritten) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize), sealed.tag.data())
            == 1;
    if (!ok) {
        throw StateError("AES-256-GCM encryption failed");
    }
    return sealed;
}

std::optional<std::string> aes256GcmDecrypt(std::string_view key, std::string_view nonce, std::string_view cipherText,
                                            std::string_view tag)
{
    checkSizes(key, nonce, cipherText);
    // A shorter tag would be accepted by OpenSSL and weaken the authentication.
    if (tag.size() != kAesGcmTagSize) {
        return std::nullopt;
    }
    const CipherContext context = newContext();
    std::string plaintext(cipherText.size(), '\0');
    // A mutable copy is taken because the tag control call takes a non-const pointer.
    std::string expectedTag(tag);
    int written = 0;
    int finalWritten = 0;
    const bool set = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1
        && EVP_DecryptUpdate(context.get(), bytesOf(plaintext), &written, bytesOf(cipherText),
                             static_cast<int>(cipherText.size()))
            == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize),
                               expectedTag.data())
            == 1;
    if (!set) {
        throw StateError("AES-256-GCM decryption failed");
    }
    // Only the final step checks the tag; its failure is the answer "not authentic".
    if (EVP_DecryptFinal_ex(context.get(), bytesOf(plaintext) + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace ferrolin
