/*
 * Wraps the OpenSSL calls for reading a PEM private key and making a SHA-256 signature, and turns
 * OpenSSL's per-thread error queue into exception text. Each entry point clears the queue first,
 * so the reasons drained on failure belong to that call alone. Keys come back in a shared_ptr that
 * frees them with EVP_PKEY_free.
 */
#include "services/security/openssl_key.h"

#include <limits>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Given as the PEM pass phrase callback: returning -1 makes an encrypted key fail to load instead
// of OpenSSL falling back to its own prompt.
int refusePassphrase(char*, int, int, void*)
{
    return -1;
}

}  // namespace

std::string takeOpenSslErrorReasons()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        const char* reason = ERR_reason_error_string(code);
        text += (text.empty() ? "" : "; ") + std::string(reason != nullptr ? reason : "unknown reason");
    }
    return text.empty() ? "unknown reason" : text;
}

std::shared_ptr<EVP_PKEY> readPemPrivateKey(std::string_view pem)
{
    ERR_clear_error();
    // BIO_new_mem_buf takes an int length, so a longer view would be cut short by the cast below.
    if (pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw FormatError("Private key text is too long");
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) {
        throw FormatError("Cannot read private key: " + takeOpenSslErrorReasons());
    }
    std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, &refusePassphrase, nullptr),
                                  &EVP_PKEY_free);
    if (!key) {
        throw FormatError("Cannot read private key: " + takeOpenSslErrorReasons());
    }
    return key;
}

std::string signSha256(EVP_PKEY* key, std::string_view bytes, std::string_view algorithm)
{
    ERR_clear_error();
    const auto failed
        = [&] { return StateError(std::string(algorithm) + " signing failed: " + takeOpenSslErrorReasons()); };
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The first EVP_DigestSign, with a null buffer, only reports the largest signature size in
    // length; the second call writes into a buffer of that size.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, data, bytes.size()) != 1) {
        throw failed();
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data, bytes.size())
        != 1) {
        throw failed();
    }
    // The second call may write fewer bytes than it reported, since DER ECDSA signatures vary in
    // length, so the text is cut to the real length.
    signature.resize(length);
    return signature;
}

}  // namespace ferrolin
