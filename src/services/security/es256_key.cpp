/*
 * Loads P-256 private keys from PEM and produces ES256 signatures in the form JSON Web Signatures
 * use. fromPem rejects keys that are not elliptic-curve or not on P-256. sign takes the DER ECDSA
 * signature from the shared OpenSSL helper and rewrites it as the fixed 64-byte R‖S pair.
 */
#include "services/security/es256_key.h"

#include <array>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include "foundation/errors.h"
#include "services/security/openssl_key.h"

namespace ferrolin {
namespace {

constexpr int kCoordinateBytes = 32;

std::string curveName(EVP_PKEY* key)
{
    std::array<char, 64> name{};
    std::size_t length = 0;
    // If OpenSSL cannot report the group name, the empty name is shown as "unknown" by fromPem.
    if (EVP_PKEY_get_group_name(key, name.data(), name.size(), &length) != 1) {
        return {};
    }
    return std::string(name.data(), length);
}

}  // namespace

Es256Key Es256Key::fromPem(std::string_view pem)
{
    std::shared_ptr<EVP_PKEY> key = readPemPrivateKey(pem);
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) {
        throw FormatError("Private key is not an elliptic-curve key");
    }
    const std::string curve = curveName(key.get());
    // SN_X9_62_prime256v1 is OpenSSL's short name for the P-256 curve.
    if (curve != SN_X9_62_prime256v1) {
        throw FormatError("Private key is not on the curve P-256 (found \""
                          + (curve.empty() ? std::string("unknown") : curve) + "\")");
    }
    return Es256Key(std::move(key));
}

std::string Es256Key::sign(std::string_view bytes) const
{
    // signSha256 returns the DER encoding, which is decoded here to reach R and S.
    const std::string der = signSha256(key_.get(), bytes, "ES256");
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(
        d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size())), &ECDSA_SIG_free);
    if (!signature) {
        throw StateError("ES256 signing failed: " + takeOpenSslErrorReasons());
    }
    std::string raw(2 * kCoordinateBytes, '\0');
    auto* rawData = reinterpret_cast<unsigned char*>(raw.data());
    // BN_bn2binpad left-pads each integer to 32 bytes, so an R of 31 significant bytes gets one
    // leading zero; a value longer than 32 bytes makes it return -1.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), rawData, kCoordinateBytes) != kCoordinateBytes
        || BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), rawData + kCoordinateBytes, kCoordinateBytes)
            != kCoordinateBytes) {
        throw StateError("ES256 signing failed: signature does not fit 64 bytes");
    }
    return raw;
}

}  // namespace ferrolin
