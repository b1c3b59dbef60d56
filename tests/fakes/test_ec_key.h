#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <openssl/types.h>

namespace ferrolin {

// A P-256 key pair made for one test, in the PEM forms App Store Connect hands out (PKCS#8
// private key) and a server keeps (SubjectPublicKeyInfo).
struct TestEcKey {
    std::string privatePem;
    std::string publicPem;

    [[nodiscard]] static TestEcKey generateP256() { return generate("P-256"); }
    // A key on another named curve ("P-384"), to test refusals.
    [[nodiscard]] static TestEcKey generate(const char* curve);
    // The P-256 key pair of a given secret (reduced modulo the curve's order; never zero): the
    // same bytes give the same key, so a test that draws keys from a seeded generator repeats.
    [[nodiscard]] static TestEcKey p256FromSecret(const std::array<unsigned char, 32>& secret);
    // The base64 body of the private key without boundaries or line breaks, as a user might paste it.
    [[nodiscard]] std::string privateKeyBody() const;
};

// Both PEM forms of a generated key pair: the PKCS#8 private key and the SubjectPublicKeyInfo.
// Throws std::runtime_error when the key is null or cannot be written.
[[nodiscard]] std::pair<std::string, std::string> keyPairPems(EVP_PKEY* key);
// The public key of a PEM SubjectPublicKeyInfo; null when the text holds none.
[[nodiscard]] std::shared_ptr<EVP_PKEY> readPublicKeyPem(std::string_view pem);

// The base64 body of a PEM document without boundaries or line breaks.
[[nodiscard]] std::string pemBody(std::string_view pem);

// Checks an ES256 signature (64 bytes, R then S) of the bytes with a PEM public key.
[[nodiscard]] bool verifyEs256(std::string_view publicPem, std::string_view signedBytes, std::string_view signature);

}  // namespace ferrolin
