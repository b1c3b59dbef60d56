/*
 * Builds EC key pairs with OpenSSL for tests and hands them out as PEM text. generate makes a
 * random key on a named curve, and p256FromSecret derives a fixed P-256 key from 32 secret bytes;
 * both write the key through keyPairPems. pemBody strips the PEM armour lines and leaves the
 * base64 body. verifyEs256 checks a raw 64-byte r and s signature against a public PEM by
 * rebuilding the DER form that OpenSSL verifies.
 */
#include "fakes/test_ec_key.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

namespace ferrolin {
namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    // The memory data is not NUL-terminated, so the string is built from the returned length and
    // copied before the BIO is freed.
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

Bio readBio(std::string_view text)
{
    // BIO_new_mem_buf makes a read-only BIO over the caller's bytes without copying them, so the
    // text must outlive the Bio.
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
}

}  // namespace

std::pair<std::string, std::string> keyPairPems(EVP_PKEY* key)
{
    const Bio privateBio(BIO_new(BIO_s_mem()), &BIO_free);
    const Bio publicBio(BIO_new(BIO_s_mem()), &BIO_free);
    // A null key, for example from a failed keygen, throws here. The private key is written with
    // no cipher, so its PEM is unencrypted.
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
    // An unreadable PEM gives a null pointer, which verifyEs256 treats as an invalid signature.
    return std::shared_ptr<EVP_PKEY>(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                                     &EVP_PKEY_free);
}

TestEcKey TestEcKey::generate(const char* curve)
{
    // EVP_PKEY_Q_keygen returns null for an unknown curve name, and keyPairPems then throws.
    const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve), &EVP_PKEY_free);
    auto [privatePem, publicPem] = keyPairPems(key.get());
    return TestEcKey{.privatePem = std::move(privatePem), .publicPem = std::move(publicPem)};
}

TestEcKey TestEcKey::p256FromSecret(const std::array<unsigned char, 32>& secret)
{
    const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), &BN_CTX_free);
    const std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1),
                                                                    &EC_GROUP_free);
    const std::unique_ptr<BIGNUM, decltype(&BN_clear_free)> scalar(
        BN_bin2bn(secret.data(), static_cast<int>(secret.size()), nullptr), &BN_clear_free);
    const std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> point(group ? EC_POINT_new(group.get()) : nullptr,
                                                                    &EC_POINT_free);
    // The secret is reduced modulo the group order, and a zero result becomes 1, because zero is
    // not a valid private scalar. The public point is then scalar times the generator.
    if (!context || !group || !scalar || !point
        || BN_nnmod(scalar.get(), scalar.get(), EC_GROUP_get0_order(group.get()), context.get()) != 1
        || (BN_is_zero(scalar.get()) && BN_one(scalar.get()) != 1)
        || EC_POINT_mul(group.get(), point.get(), scalar.get(), nullptr, nullptr, context.get()) != 1) {
        throw std::runtime_error("cannot derive a test key");
    }
    std::array<unsigned char, 65> publicPoint{};
    // The uncompressed encoding of a P-256 point is 65 bytes: a prefix byte and then 32-byte x and
    // y. Any other length throws.
    if (EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, publicPoint.data(),
                           publicPoint.size(), context.get())
        != publicPoint.size()) {
        throw std::runtime_error("cannot derive a test key");
    }
    const std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                                  &OSSL_PARAM_BLD_free);
    // A non-const array because the builder takes a char pointer; the length 0 tells it to measure
    // the string itself.
    char curve[] = "prime256v1";
    if (!builder || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve, 0) != 1
        || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1
        || OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, publicPoint.data(),
                                            publicPoint.size())
            != 1) {
        throw std::runtime_error("cannot derive a test key");
    }
    const std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                         &OSSL_PARAM_free);
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> make(
        EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* made = nullptr;
    // EVP_PKEY_KEYPAIR imports both the private scalar and the public point into one key, which
    // key then owns.
    if (!params || !make || EVP_PKEY_fromdata_init(make.get()) != 1
        || EVP_PKEY_fromdata(make.get(), &made, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        throw std::runtime_error("cannot derive a test key");
    }
    const Key key(made, &EVP_PKEY_free);
    auto [privatePem, publicPem] = keyPairPems(key.get());
    return TestEcKey{.privatePem = std::move(privatePem), .publicPem = std::move(publicPem)};
}

std::string TestEcKey::privateKeyBody() const
{
    return pemBody(privatePem);
}

std::string pemBody(std::string_view pem)
{
    // Keeps every line that does not start with "-----" and joins them without line breaks.
    // "-----BEGIN X-----\nAB\nCD\n-----END X-----\n" gives "ABCD".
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
    // The raw signature is r followed by s, each a 32-byte big-endian number, so any other length
    // is rejected.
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
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so they are freed by hand
    // on failure.
    if (!ecdsa || !r || !s || ECDSA_SIG_set0(ecdsa.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // With der null, i2d_ECDSA_SIG allocates the buffer itself; it is released with OPENSSL_free.
    const int derLength = i2d_ECDSA_SIG(ecdsa.get(), &der);
    if (derLength <= 0) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // EVP_DigestVerify hashes signedBytes with SHA-256 and checks the DER signature against that
    // hash.
    const bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength),
                            reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size())
            == 1;
    OPENSSL_free(der);
    return valid;
}

}  // namespace ferrolin
