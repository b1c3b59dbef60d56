#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/ladder_values.h"

// The JSON formats of the shipped data assets. Readers take the whole text and either return
// every entry or throw (FormatError for bad JSON or a missing key, TypeError for a wrong type).

namespace ferrolin {

// Territory code (alpha-2 or alpha-3, upper case) → index entry.
using PppIndex = std::map<std::string, PppIndexEntry>;

// {"<code>": {"ppp": number, "year": number}, …}; every value must be such an object.
[[nodiscard]] PppIndex pppIndexFromAssetText(std::string_view text);

// {"territories": [AppleTerritory, …]}; missing or null "territories" gives an empty list.
// Territories and points keep the file's order.
[[nodiscard]] std::vector<AppleTerritory> appleTerritoriesFromAssetText(std::string_view text);

// The ladder asset text as the shipped files are written: one space per level, a final newline.
[[nodiscard]] std::string appleTerritoriesToAssetText(const std::vector<AppleTerritory>& territories);

// {"territories": [{"code", "name", "currency"}, …]}, the App Store's storefronts; a missing or
// null currency stays absent. Throws like the readers above.
[[nodiscard]] std::vector<AppStoreTerritory> appStoreTerritoriesFromAssetText(std::string_view text);

}  // namespace ferrolin
