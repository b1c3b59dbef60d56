/*
 * Makes RSA key pairs for tests and checks RS256 signatures with them, reusing the EC helpers.
 * keyPairPems writes both PEM forms of a generated key, pemBody strips a PEM down to its base64
 * body, and readPublicKeyPem parses the public half back before verification.
 */
#include "fakes/test_rsa_key.h"

#include <memory>

#include <openssl/evp.h>

#include "fakes/test_ec_key.h"

namespace ferrolin {

TestRsaKey TestRsaKey::generate(int bits)
{
    // The unique_ptr frees the key on every path, including when keyPairPems throws. A failed
    // keygen leaves the pointer null, and keyPairPems reports that as std::runtime_error.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)), &EVP_PKEY_free);
    auto [privatePem, publicPem] = keyPairPems(key.get());
    return TestRsaKey{.privatePem = std::move(privatePem), .publicPem = std::move(publicPem)};
}

std::string TestRsaKey::privateKeyBody() const
{
    return pemBody(privatePem);
}

bool verifyRs256(std::string_view publicPem, std::string_view signedBytes, std::string_view signature)
{
    const std::shared_ptr<EVP_PKEY> key = readPublicKeyPem(publicPem);
    // A parsed public key of any other type, such as an EC key, is refused here instead of being
    // used for verification.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Each OpenSSL step must return exactly 1. A null context, a failed init or a wrong signature
    // all give false rather than an exception.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size())
        == 1;
}

}  // namespace ferrolin
