#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Removes secrets from a text before it leaves the machine in a report: PEM blocks (a block cut
// short is removed to the end of the text), key bodies without their armour (runs of base64 that
// look random, with the lines that continue them) and whole PEM files in base64, bearer tokens,
// the values of the Authorization, X-Goog-Api-Key and X-Api-Key headers (as "name: value", as a
// pair in a list or with the value in a list, and with a scheme alone on its line followed onto
// the next), JWT-shaped texts, chat bot tokens (in a bot API path or bare), Google access tokens
// ("ya29."), API keys ("AIza") and refresh tokens ("1//") wherever they stand and across the
// line breaks that wrap them, the values of "private_key", "private_key_id", "access_token",
// "refresh_token", "id_token", "client_secret" and "api_key" members, query parameters and
// form fields, the values of "token", "key" and "api_key" query parameters and of a JSON "token"
// member, and every occurrence of the given known secrets (configured tokens and keys), in any
// case, across line breaks, and a start or end of one of at least 8 characters where the text
// was cut inside it.
// Labels and names match in any case, and secrets are found through percent and JSON escapes,
// however deeply nested: the result has those escapes removed. What was removed is replaced by
// "[REDACTED]"; a text nested too deeply to read is replaced whole. Never throws; text that is not
// valid UTF-8 has its bad bytes replaced. Callers redact a text before they cut it.
[[nodiscard]] std::string redactSecrets(std::string_view text, const std::vector<std::string>& knownSecrets);

}  // namespace ferrolin
