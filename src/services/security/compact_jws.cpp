#include "services/security/compact_jws.h"

#include "data/foundation/base64.h"
#include "data/foundation/json.h"

namespace ferrolin {

std::string compactJwsEs256(const Json& protectedHeader, const Json& claims, const Es256Key& key)
{
    const std::string signingInput = base64Encode(compactText(protectedHeader), Base64Alphabet::urlSafe, false)
                                     + "." + base64Encode(compactText(claims), Base64Alphabet::urlSafe, false);
    return signingInput + "." + base64Encode(key.sign(signingInput), Base64Alphabet::urlSafe, false);
}

} // namespace ferrolin
