#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Removes secrets from a text before it leaves the machine in a report: PEM blocks (a block cut
// short is removed to the end of the text), bearer tokens, Authorization header values,
// JWT-shaped texts, the values of key files' "private_key" members, and every occurrence of the
// given known secrets (configured tokens and keys). What was removed is replaced by
// "[REDACTED]". Never throws; text that is not valid UTF-8 has its bad bytes replaced.
[[nodiscard]] std::string redactSecrets(std::string_view text, const std::vector<std::string>& knownSecrets);

}  // namespace ferrolin
