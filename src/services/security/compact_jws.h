#pragma once

#include <string>

#include "foundation/json_fwd.h"
#include "services/security/es256_key.h"
#include "services/security/rs256_key.h"

namespace ferrolin {

// The compact serialisation of a JSON Web Signature: the protected header, the claims and the
// signature, each in unpadded base64url, joined by ".". The header and the claims are written
// compactly in their own key order; the header's "alg" must name the key's algorithm.
[[nodiscard]] std::string compactJwsEs256(const Json& protectedHeader, const Json& claims, const Es256Key& key);
[[nodiscard]] std::string compactJwsRs256(const Json& protectedHeader, const Json& claims, const Rs256Key& key);

}  // namespace ferrolin
