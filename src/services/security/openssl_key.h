#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace ferrolin {

// The reasons OpenSSL queued since the last call, oldest first and joined by "; " ("unknown
// reason" when none); the queue is emptied so later calls start clean. Only the reason texts are
// kept: library and function names add nothing a user can act on.
[[nodiscard]] std::string takeOpenSslErrorReasons();

// Reads an unencrypted PEM private key of any type OpenSSL knows. An encrypted key fails instead
// of asking for a pass phrase. Throws FormatError ("Cannot read private key: <reasons>"); the
// key material is never part of the text.
[[nodiscard]] std::shared_ptr<EVP_PKEY> readPemPrivateKey(std::string_view pem);

// The signature of the bytes under SHA-256 with the key's own scheme (PKCS #1 v1.5 for RSA, DER
// ECDSA for EC keys). Throws StateError("<algorithm> signing failed: <reasons>").
[[nodiscard]] std::string signSha256(EVP_PKEY* key, std::string_view bytes, std::string_view algorithm);

}  // namespace ferrolin
