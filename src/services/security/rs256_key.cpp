#include "services/security/rs256_key.h"

#include <openssl/evp.h>

#include "foundation/errors.h"
#include "services/security/openssl_key.h"

namespace ferrolin {

Rs256Key Rs256Key::fromPem(std::string_view pem)
{
    std::shared_ptr<EVP_PKEY> key = readPemPrivateKey(pem);
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        throw FormatError("Private key is not an RSA key");
    }
    return Rs256Key(std::move(key));
}

std::string Rs256Key::sign(std::string_view bytes) const
{
    // EVP_PKEY_RSA signs with PKCS #1 v1.5 padding unless told otherwise, which is what RS256 is.
    return signSha256(key_.get(), bytes, "RS256");
}

}  // namespace ferrolin
