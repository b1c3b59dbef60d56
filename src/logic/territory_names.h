#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// How a territory is named where the user reads it: in the user's language, and in that
// language's alphabetical order.

namespace ferrolin {

// The name of an alpha-3 territory (compared upper-cased) in `locale`. The territory list's names
// are English: an English locale takes the name from `englishNames` (upper-cased alpha-3 → name);
// another language names the territory itself, falling back to the list's name when it knows no
// name for it. None when neither names it.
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

// A key whose byte order is the alphabetical order of `name` in `locale` ("Österreich" sorts
// with "O" in German, after "Z" in Swedish). Names compared by these keys sort as the user reads.
[[nodiscard]] std::string nameSortKey(std::string_view name, std::string_view locale);

}  // namespace ferrolin
