#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace ferrolin {

// An ECDSA P-256 private key for ES256 signatures (JSON Web Signatures).
class Es256Key {
public:
    // Reads an unencrypted PEM private key (PKCS#8 "PRIVATE KEY", or SEC1 "EC PRIVATE KEY") on
    // the curve P-256. Throws FormatError naming what is wrong; the key material is never part
    // of the text.
    [[nodiscard]] static Es256Key fromPem(std::string_view pem);

    // The ES256 signature of the bytes: SHA-256, ECDSA, and the two 32-byte big-endian integers
    // R and S joined (64 bytes), as JSON Web Signatures carry it (not DER).
    [[nodiscard]] std::string sign(std::string_view bytes) const;

private:
    explicit Es256Key(std::shared_ptr<EVP_PKEY> key)
        : key_(std::move(key))
    { }

    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace ferrolin
