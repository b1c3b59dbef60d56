#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "logic/number_entry.h"
#include "models/ladder_values.h"

namespace ferrolin {

// One row of the strategy editor: an upper-case alpha-3 code and the name shown for it.
struct StrategyTerritory {
    std::string code{};
    std::string name{};

    bool operator==(const StrategyTerritory&) const = default;
};

// What a factor field says of its typed text: none for an empty field (no factor) or a factor
// factorOfField reads that is above 0 and at most strategyFactorBound(); else the sentence that
// says why the text is refused: not a number (with the example "1.25" in the format locale's
// way: "1e309", "12abc", "1.2.3"), not above 0, or above the bound ("100.01", "10,000.01"). A
// refused text stores nothing of itself, not even the number it starts with.
[[nodiscard]] std::optional<UserText> factorEntryProblem(std::string_view typed);
// Whether a refused text may still become a factor as the typing goes on: one that reads as 0
// ("0", "0." and "0,0" on the way to 0.5).
[[nodiscard]] bool factorTextMayGrow(std::string_view typed);

// The factor a field's text stores, its one mark read as the decimal mark whichever it is and
// whatever the locale (no further rounding); none for an empty field.
[[nodiscard]] std::optional<double> factorOfField(std::string_view text);

// The highest factor a field takes (kHighestStrategyFactor), as the field states it.
[[nodiscard]] NumberEntryBound strategyFactorBound();

// A factor as the editor shows it: formatFactor's text with the locale's decimal mark and no
// grouping, so that factorOfField reads it back as the same factor (1.25: en-US "1.25", de-DE
// "1,25"; 1234.5: de-DE "1234,5").
[[nodiscard]] std::string factorText(double factor, std::string_view locale);

// The flag of an alpha-3 code: its alpha-2 code, else its first two letters.
[[nodiscard]] std::string territoryFlag(std::string_view iso3);

// The ladder's territories sorted by the ladder's own names in code-unit order, each with its
// display name: the territory list's name for the code, else the ladder's name, else the code.
[[nodiscard]] std::vector<StrategyTerritory> strategyTerritories(const std::vector<AppleTerritory>& ladder,
                                                                 const std::vector<AppStoreTerritory>& names);

// The territories as the user reads them in `locale`: each named in that language where it has a
// name for it (the list's English name otherwise), in that language's alphabetical order.
[[nodiscard]] std::vector<StrategyTerritory>
localizedStrategyTerritories(const std::vector<StrategyTerritory>& territories, std::string_view locale);

// Whether the territory's name, its alpha-3 code or its alpha-2 code contains the search, ignoring
// case; an empty search matches every territory.
[[nodiscard]] bool territoryMatchesSearch(const StrategyTerritory& territory, std::string_view search);

// A whole factor table from an index keyed by alpha-2 code: the index value of every territory
// whose code maps to an alpha-2 code the index holds; none for the others.
[[nodiscard]] std::map<std::string, double> factorsFromIndex(const PppIndex& index,
                                                             const std::vector<StrategyTerritory>& territories);

// The sources the editor loads factors from, before the custom strategies: "" (none) and the
// four built-in indices.
[[nodiscard]] const std::vector<std::string>& builtInStrategySources();

}  // namespace ferrolin
