#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace ferrolin {

// An RSA private key for RS256 signatures (JSON Web Signatures), as Google service-account key
// files carry it.
class Rs256Key {
public:
    // Reads an unencrypted PEM private key (PKCS#8 "PRIVATE KEY", or PKCS#1 "RSA PRIVATE KEY")
    // holding an RSA key. Throws FormatError naming what is wrong; the key material is never part
    // of the text.
    [[nodiscard]] static Rs256Key fromPem(std::string_view pem);

    // The RS256 signature of the bytes: RSASSA-PKCS1-v1_5 with SHA-256, as many bytes as the
    // modulus.
    [[nodiscard]] std::string sign(std::string_view bytes) const;

private:
    explicit Rs256Key(std::shared_ptr<EVP_PKEY> key)
        : key_(std::move(key))
    { }

    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace ferrolin
