#pragma once

#include <string>
#include <string_view>

#include "foundation/json_fwd.h"
#include "services/security/rs256_key.h"

namespace ferrolin {

// The service account of a Google key file, ready to sign assertions. The key file's
// "token_uri" is deliberately not kept: assertions only ever go to Google's own token endpoint.
struct GoogleServiceAccount {
    std::string clientEmail;
    std::string clientId;
    std::string projectId;  // trimmed; may be empty
    Rs256Key key;
    // Identifies the account in the token cache: the client e-mail, "|", and the SHA-256 of the
    // whole key-file text, so a replaced key never reuses the old key's token.
    std::string cacheKey;
};

// Decodes key-file text through parseJson. A text that is not JSON throws FormatError("Service
// account JSON is not valid: parse error at line L, column C: <reason>"): the parser's own text
// would quote what it last read, which may be part of the private key. Nesting deeper than
// kMaxJsonDepth or a number beyond a double throws FormatError("Service account JSON is not
// valid: <parseJson's message>"); a text that is not an object throws FormatError("Service
// account JSON is not an object").
[[nodiscard]] Json decodeServiceAccountJson(std::string_view text);

// The service account of a decoded key file. Throws FormatError when "type" is not
// "service_account", when "client_email", "client_id" or "private_key" is missing or blank, or
// when the private key is not a readable RSA key (OpenSSL's reasons only); TypeError for a member
// that is not text.
[[nodiscard]] GoogleServiceAccount serviceAccountFromJson(const Json& keyFile, std::string_view keyFileText);

}  // namespace ferrolin
