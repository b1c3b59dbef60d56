#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "logic/territory_names.h"
#include "models/pricing_models.h"

// What the editor shows around a store write: the territory the write is at, and the scheduled
// changes its revert dialog offers.

namespace ferrolin {

// The territory a write is at once `completed` of its rows are done: the next row, named as the
// user reads it (territoryDisplayName in `locale` over `names`, upper-cased alpha-3 → English
// name; its code when unnamed). None before the write knows its progress (a negative count) and
// once every row is done. The store reports a row when it is done, so the row it names last is no
// longer the one in progress.
[[nodiscard]] std::optional<std::string> writingTerritoryName(const std::vector<TerritoryPricing>& rows, int completed,
                                                              const std::map<std::string, std::string>& names,
                                                              std::string_view locale);

// A territory as the editor's lists show it: territoryLabel's name in `locale` over `names`
// (upper-cased alpha-3 → English name), and beneath it its alpha-2 code, the code the editor and
// its review show (the alpha-3 code of a territory without one). A territory nothing names is
// named by its code, shown once.
[[nodiscard]] TerritoryLabel
editorTerritoryLabel(std::string_view iso3, const std::map<std::string, std::string>& names, std::string_view locale);

// One territory of the revert dialog: its upper-cased alpha-3 code, the key of the revert, and how
// it is shown.
struct RevertDialogTerritory {
    std::string iso3{};
    TerritoryLabel label{};

    bool operator==(const RevertDialogTerritory&) const = default;
};

// The territories of the scheduled changes' codes, each once however many changes it holds (a
// revert removes them all), labelled by editorTerritoryLabel and listed in the alphabetical order
// of `locale` of the names shown, as the user looks for them.
[[nodiscard]] std::vector<RevertDialogTerritory>
revertDialogTerritories(const std::vector<std::string>& codes, const std::map<std::string, std::string>& names,
                        std::string_view locale);

// Whether the revert dialog names the plan of each scheduled price: where the product sells in
// two plans, which its scheduled prices show by holding one of the MONTHLY plan (the plan types
// as the scheduled changes give them; none for an in-app purchase). A territory may then list a
// price of each plan, and the two must not read as one timeline.
[[nodiscard]] bool revertDialogNamesPlans(const std::vector<std::optional<std::string>>& planTypes);

}  // namespace ferrolin
