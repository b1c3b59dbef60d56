#include "fakes/test_ec_key.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace ferrolin {
namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

Bio readBio(std::string_view text)
{
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
}

}  // namespace

std::pair<std::string, std::string> keyPairPems(EVP_PKEY* key)
{
    const Bio privateBio(BIO_new(BIO_s_mem()), &BIO_free);
    const Bio publicBio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !privateBio || !publicBio
        || PEM_write_bio_PrivateKey(privateBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1
        || PEM_write_bio_PUBKEY(publicBio.get(), key) != 1) {
        throw std::runtime_error("cannot write a test key");
    }
    return {bioText(privateBio.get()), bioText(publicBio.get())};
}

std::shared_ptr<EVP_PKEY> readPublicKeyPem(std::string_view pem)
{
    const Bio bio = readBio(pem);
    return std::shared_ptr<EVP_PKEY>(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                                     &EVP_PKEY_free);
}

TestEcKey TestEcKey::generate(const char* curve)
{
    const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve), &EVP_PKEY_free);
    auto [privatePem, publicPem] = keyPairPems(key.get());
    return TestEcKey{.privatePem = std::move(privatePem), .publicPem = std::move(publicPem)};
}

std::string TestEcKey::privateKeyBody() const
{
    return pemBody(privatePem);
}

std::string pemBody(std::string_view pem)
{
    std::string body;
    std::size_t at = 0;
    while (at < pem.size()) {
        const std::size_t end = pem.find('\n', at);
        const std::string_view line = pem.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!line.starts_with("-----")) {
            body += line;
        }
        at = end == std::string_view::npos ? pem.size() : end + 1;
    }
    return body;
}

bool verifyEs256(std::string_view publicPem, std::string_view signedBytes, std::string_view signature)
{
    if (signature.size() != 64) {
        return false;
    }
    const std::shared_ptr<EVP_PKEY> key = readPublicKeyPem(publicPem);
    if (!key) {
        return false;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(signature.data());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> ecdsa(ECDSA_SIG_new(), &ECDSA_SIG_free);
    BIGNUM* r = BN_bin2bn(raw, 32, nullptr);
    BIGNUM* s = BN_bin2bn(raw + 32, 32, nullptr);
    if (!ecdsa || !r || !s || ECDSA_SIG_set0(ecdsa.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(ecdsa.get(), &der);
    if (derLength <= 0) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength),
                            reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size())
            == 1;
    OPENSSL_free(der);
    return valid;
}

}  // namespace ferrolin
