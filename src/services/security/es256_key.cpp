#include "services/security/es256_key.h"

#include <array>
#include <limits>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

constexpr int kCoordinateBytes = 32;

// The reasons OpenSSL queued, oldest first; the queue is emptied so later calls start clean.
std::string takeOpenSslErrors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        std::array<char, 256> buffer{};
        ERR_error_string_n(code, buffer.data(), buffer.size());
        text += (text.empty() ? "" : "; ") + std::string(buffer.data());
    }
    return text.empty() ? "unknown reason" : text;
}

// An encrypted PEM must fail instead of asking for a pass phrase on the terminal.
int refusePassphrase(char*, int, int, void*)
{
    return -1;
}

std::string curveName(EVP_PKEY* key)
{
    std::array<char, 64> name{};
    std::size_t length = 0;
    if (EVP_PKEY_get_group_name(key, name.data(), name.size(), &length) != 1) {
        return {};
    }
    return std::string(name.data(), length);
}

}  // namespace

Es256Key Es256Key::fromPem(std::string_view pem)
{
    ERR_clear_error();
    if (pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw FormatError("Private key text is too long");
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) {
        throw FormatError("Cannot read private key: " + takeOpenSslErrors());
    }
    std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, &refusePassphrase, nullptr),
                                  &EVP_PKEY_free);
    if (!key) {
        throw FormatError("Cannot read private key: " + takeOpenSslErrors());
    }
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) {
        throw FormatError("Private key is not an elliptic-curve key");
    }
    const std::string curve = curveName(key.get());
    if (curve != SN_X9_62_prime256v1) {
        throw FormatError("Private key is not on the curve P-256 (found \""
                          + (curve.empty() ? std::string("unknown") : curve) + "\")");
    }
    return Es256Key(std::move(key));
}

std::string Es256Key::sign(std::string_view bytes) const
{
    ERR_clear_error();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t derLength = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1
        || EVP_DigestSign(context.get(), nullptr, &derLength, data, bytes.size()) != 1) {
        throw StateError("ES256 signing failed: " + takeOpenSslErrors());
    }
    std::string der(derLength, '\0');
    auto* derData = reinterpret_cast<unsigned char*>(der.data());
    if (EVP_DigestSign(context.get(), derData, &derLength, data, bytes.size()) != 1) {
        throw StateError("ES256 signing failed: " + takeOpenSslErrors());
    }
    const unsigned char* cursor = derData;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(
        d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derLength)), &ECDSA_SIG_free);
    if (!signature) {
        throw StateError("ES256 signing failed: " + takeOpenSslErrors());
    }
    std::string raw(2 * kCoordinateBytes, '\0');
    auto* rawData = reinterpret_cast<unsigned char*>(raw.data());
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), rawData, kCoordinateBytes) != kCoordinateBytes
        || BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), rawData + kCoordinateBytes, kCoordinateBytes)
            != kCoordinateBytes) {
        throw StateError("ES256 signing failed: signature does not fit 64 bytes");
    }
    return raw;
}

}  // namespace ferrolin
