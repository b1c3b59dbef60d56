#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Removes secrets from a text before it leaves the machine in a report: PEM blocks (a block cut
// short is removed to the end of the text), key bodies without their armour and whole PEM files in
// base64, bearer tokens, Authorization and X-Goog-Api-Key header values, JWT-shaped texts, chat
// bot tokens (in a bot API path or bare), Google access tokens ("ya29.") and API keys ("AIza")
// wherever they stand, the values of "private_key", "privateKey", "access_token", "refresh_token",
// "id_token" and "client_secret" members, query parameters and form fields, the value of a JSON
// "token" member, and every occurrence of the given known secrets (configured tokens and keys),
// in any case.
// Labels and names match in any case, and secrets are found through percent and JSON escapes,
// however deeply nested: the result has those escapes removed. What was removed is replaced by
// "[REDACTED]"; a text nested too deeply to read is replaced whole. Never throws; text that is not
// valid UTF-8 has its bad bytes replaced.
[[nodiscard]] std::string redactSecrets(std::string_view text, const std::vector<std::string>& knownSecrets);

}  // namespace ferrolin
