#pragma once

#include <string>
#include <vector>

namespace ferrolin {

// Territory or market codes as the tables store them: each trimmed and upper-cased, empty ones
// dropped, each code once, sorted ascending by character code. Stored lists compare and read
// back the same way whatever the user typed.
[[nodiscard]] std::vector<std::string> normalizedCodes(const std::vector<std::string>& codes);

}  // namespace ferrolin
