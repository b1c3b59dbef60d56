#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a territory is named where the user reads it: in the user's language, and in that
// language's alphabetical order.

namespace ferrolin {

class AssetBundle;

// The English names of the App Store's territory list (assets/data/apple_territories.json),
// upper-cased alpha-3 → name, as territoryDisplayName takes them; none when the list cannot be
// read, and the callers show codes instead.
[[nodiscard]] std::map<std::string, std::string> englishTerritoryNames(const AssetBundle& assets);

// The name of an alpha-3 territory (compared upper-cased) in `locale`, from ICU in every language
// (English too, so that every screen says "Antigua & Barbuda" alike); the list's name from
// `englishNames` (upper-cased alpha-3 → name) for a territory ICU knows no name of. None when
// neither names it.
[[nodiscard]] std::optional<std::string> territoryDisplayName(std::string_view iso3,
                                                              const std::map<std::string, std::string>& englishNames,
                                                              std::string_view locale);

// A territory as a list shows it: its name, with its code in small type beneath.
struct TerritoryLabel {
    std::string name{};  // territoryDisplayName, else the code itself
    std::string code{};  // upper-cased; empty when the name is the code, so it is not shown twice

    bool operator==(const TerritoryLabel&) const = default;
};

// The label of an alpha-3 territory (compared upper-cased), named by territoryDisplayName.
[[nodiscard]] TerritoryLabel
territoryLabel(std::string_view iso3, const std::map<std::string, std::string>& englishNames, std::string_view locale);

// The alpha-2 code of a territory given by its alpha-2 or alpha-3 code (trimmed, any case): the
// code a list shows beneath the name. A code that maps to none comes back upper-cased.
[[nodiscard]] std::string territoryAlpha2(std::string_view code);

// The name of a territory given by its alpha-2 or alpha-3 code (trimmed, any case), as the user
// reads it: territoryDisplayName of its alpha-3 code, else `storedName` when not blank (a name
// kept with recorded data, in the store's English), else the code upper-cased. Never empty for
// a code that is not blank.
[[nodiscard]] std::string territoryNameOfCode(std::string_view code,
                                              const std::map<std::string, std::string>& englishNames,
                                              std::string_view locale,
                                              const std::optional<std::string>& storedName = std::nullopt);

// A key whose byte order is the alphabetical order of `name` in `locale` ("Österreich" sorts
// with "O" in German, after "Z" in Swedish). Names compared by these keys sort as the user reads.
[[nodiscard]] std::string nameSortKey(std::string_view name, std::string_view locale);

// The names in the alphabetical order of `locale` (nameSortKey).
[[nodiscard]] std::vector<std::string> inNameOrder(std::vector<std::string> names, std::string_view locale);

}  // namespace ferrolin
