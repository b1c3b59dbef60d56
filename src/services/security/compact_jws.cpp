/*
 * Builds compact JSON Web Signatures for the two supported key types. One template serialises the
 * header and claims compactly, encodes each in unpadded base64url, signs the joined text with the
 * given key and appends the encoded signature; the two public functions only pick the key type.
 */
#include "services/security/compact_jws.h"

#include "foundation/base64.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

std::string unpaddedBase64Url(std::string_view bytes)
{
    return base64Encode(bytes, Base64Alphabet::urlSafe, false);
}

template <typename Key>
std::string compactJws(const Json& protectedHeader, const Json& claims, const Key& key)
{
    // The signature covers exactly these encoded bytes, "header.claims", not the JSON itself.
    const std::string signingInput
        = unpaddedBase64Url(compactText(protectedHeader)) + "." + unpaddedBase64Url(compactText(claims));
    return signingInput + "." + unpaddedBase64Url(key.sign(signingInput));
}

}  // namespace

std::string compactJwsEs256(const Json& protectedHeader, const Json& claims, const Es256Key& key)
{
    return compactJws(protectedHeader, claims, key);
}

std::string compactJwsRs256(const Json& protectedHeader, const Json& claims, const Rs256Key& key)
{
    return compactJws(protectedHeader, claims, key);
}

}  // namespace ferrolin
