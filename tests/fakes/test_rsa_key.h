#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// An RSA key pair made for one test, in the PEM forms a Google service-account key file carries
// (PKCS#8 private key) and a server keeps (SubjectPublicKeyInfo).
struct TestRsaKey {
    std::string privatePem;
    std::string publicPem;

    [[nodiscard]] static TestRsaKey generate(int bits = 2048);
    // The base64 body of the private key without boundaries or line breaks.
    [[nodiscard]] std::string privateKeyBody() const;
};

// Checks an RS256 signature (RSASSA-PKCS1-v1_5 with SHA-256) of the bytes with a PEM public key.
[[nodiscard]] bool verifyRs256(std::string_view publicPem, std::string_view signedBytes, std::string_view signature);

}  // namespace ferrolin
