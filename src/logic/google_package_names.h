#pragma once

#include <string>
#include <string_view>
#include <vector>

// The package names of a Google Play account, as the connection form and the package editor read
// and check them.

namespace ferrolin {

// Package names typed or stored as one text: split at runs of blanks, commas and semicolons,
// empty parts dropped, a name already met in another case dropped, order kept.
[[nodiscard]] std::vector<std::string> parsePackages(std::string_view text);

// Google Play's rule for an application id: two or more segments joined by ".", each a letter
// followed by letters, digits or underscores.
[[nodiscard]] bool isValidPackageName(std::string_view name);

// Whether the list already holds the name, compared without regard to case.
[[nodiscard]] bool containsPackage(const std::vector<std::string>& packages, std::string_view name);

}  // namespace ferrolin
